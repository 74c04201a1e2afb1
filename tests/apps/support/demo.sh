# Sourced by the black-box tests of lecture demo: the demonstration run headless as a person would
# start it, with one content cache for the whole test run (in the build folder), and checks of the
# colours that its content shows on purpose.

# demo_setup LECTURE BUILD_TESTS_FOLDER NAME: sets lecture, kit and work (made empty); the content
# cache is shared by every demo test of this build, the temporary folder is the test's own.
demo_setup() {
  lecture=$1 kit=$2/lecture_testkit work=$2/$3
  rm -rf "$work" && mkdir -p "$work/tmp" && mkdir -m 700 "$work/runtime"
  export XDG_CACHE_HOME=$2/demo-cache TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime
}

# demo_run NAME ARGS...: lecture demo ARGS with its standard error in $work/NAME.err; fails the test
# with that text when the demonstration fails.
demo_run() {
  local name=$1
  shift
  "$lecture" demo "$@" 2>"$work/$name.err" || { echo "lecture demo $* failed:"; cat "$work/$name.err"; exit 1; }
}

# share NAME RRGGBB: the share (0..1) of the pixels of $work/NAME.png near that colour.
share() { "$kit" share "$work/$1.png" "$2" "${3:-24}"; }

# expect NAME WHAT RRGGBB[+RRGGBB...] above|below LIMIT: fails naming WHAT unless the share of the
# screenshot taken by those colours together is above (or below) the limit.
expect() {
  local name=$1 what=$2 colours=$3 how=$4 limit=$5 got=0 colour
  for colour in ${colours//+/ }; do
    got=$(awk -v a="$got" -v b="$(share "$name" "$colour")" 'BEGIN { print a + b }')
  done
  if ! awk -v g="$got" -v l="$limit" -v h="$how" 'BEGIN { exit !(h == "above" ? g > l : g < l) }'; then
    echo "$name: $what: the share of $colours is $got, expected $how $limit (see $work/$name.png)"
    exit 1
  fi
}
