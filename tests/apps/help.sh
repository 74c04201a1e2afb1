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
# Every command reads its options alike: one message per fault, naming the option, exit 2.
while IFS='|' read -r line expected; do
  status=0
  # shellcheck disable=SC2086
  "$lecture" $line > out.txt 2> err.txt || status=$?
  [ "$status" = 2 ] || fail "lecture $line: exit $status, expected 2"
  grep -qF -- "$expected" err.txt || fail "lecture $line: expected \"$expected\", got: $(cat err.txt)"
done <<'ROWS'
cast 239.1.1.1:5000 --pictures p --fps 0|--fps needs a number of frames per second from 0.01 to 60, not "0"
cast 239.1.1.1:5000 --pictures p --fps=61|--fps needs a number of frames per second from 0.01 to 60, not "61"
cast --http d --pictures p --ttl 3|--ttl and --packet are for a multicast group
cast 239.1.1.1:5000 --pictures p --clock 4294967296|--clock needs a whole number from 0 to 4294967295
cast 239.1.1.1:5000 --pictures p --screen=yes|--screen takes no value
watch --media m --index i --skin 2|--skin needs a whole number from 0 to 1, not "2"
watch --config c --bogus|unknown option --bogus
play a.kcw b.kcw|unexpected argument b.kcw
play a.kcw --seconds -1|--seconds needs a number of seconds from 0 to 86400, not "-1"
play a.kcw --screenshot s.png|--screenshot needs --seconds
serve --port|--port needs a value
receive 239.1.1.1:5000 --seconds=0|--seconds needs a number of seconds above 0
demo nosuch|no demonstration called "nosuch"
timeline --at 5|--at wants MS:command
ROWS

grep -q "'lecture --help' lists the commands" <("$lecture" nosuch 2>&1) || fail "unknown command hint"
echo "help: all good"
