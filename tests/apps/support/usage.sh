# Sourced by the black-box tests: wrong usage of a command exits with status 2.

# expect_usage_errors LECTURE COMMAND CASE...: runs lecture COMMAND with each case's arguments (split
# at blanks) and fails naming the first case that does not exit 2.
expect_usage_errors() {
  local lecture=$1 command=$2 bad status
  shift 2
  for bad in "$@"; do
    status=0
    # shellcheck disable=SC2086
    "$lecture" "$command" $bad >/dev/null 2>&1 || status=$?
    [ "$status" = 2 ] || { echo "$command $bad: exit $status, expected 2"; exit 1; }
  done
}
