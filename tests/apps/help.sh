#!/usr/bin/env bash
# The command line a new user meets: the list of commands, the help of every command however it is
# asked for (never read as an argument), the version, and wrong usage.
set -euo pipefail
lecture=$1 work=$3/help
rm -rf "$work" && mkdir -p "$work" && cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$lecture" --help > list.txt
head -1 list.txt | grep -qx 'usage: lecture COMMAND \[ARGS\]' || fail "--help heading"
"$lecture" help | cmp - list.txt || fail "help differs from --help"
"$lecture" -h | cmp - list.txt || fail "-h differs from --help"
commands=$(sed -n 's/^  \([a-z][a-z-]*\)  .*/\1/p' list.txt)
[ "$(echo "$commands" | wc -l)" -ge 12 ] || fail "too few commands listed: $commands"
for c in $commands; do
  "$lecture" help "$c" > "$c.txt" || fail "help $c"
  head -1 "$c.txt" | grep -q "^usage: lecture $c" || fail "help $c heading: $(head -1 "$c.txt")"
  [ "$(sed -n 3p "$c.txt")" != "" ] || fail "help $c has no summary"
  # After the command, and after other arguments, --help and -h give the same help and do nothing
  # else (host would otherwise create a control, pack would write a file).
  "$lecture" "$c" --help | cmp - "$c.txt" || fail "$c --help"
  "$lecture" "$c" some-argument -h | cmp - "$c.txt" || fail "$c ARG -h"
done
[ ! -e some-argument ] || fail "an argument was taken for a file"

"$lecture" --version | grep -Eqx 'lecture [0-9]+\.[0-9]+\.[0-9]+' || fail "--version"

for bad in "" "nosuch" "help nosuch" "help pack unpack" "pack" "watch --seconds"; do
  status=0
  # shellcheck disable=SC2086
  "$lecture" $bad > out.txt 2> err.txt || status=$?
  [ "$status" = 2 ] || fail "lecture $bad: exit $status, expected 2"
  [ -s err.txt ] && [ ! -s out.txt ] || fail "lecture $bad: the message belongs on standard error"
done
grep -q "'lecture --help' lists the commands" <("$lecture" nosuch 2>&1) || fail "unknown command hint"
echo "help: all good"
