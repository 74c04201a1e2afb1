#!/usr/bin/env bash
# The component container end to end: registration through the registry store, creation by ProgID
# through dlopen, dispatch calls of a script, events, error lines, a screenshot, the IDL printout.
# display: x11 wayland
set -euo pipefail
lecture=$1
work=$3/host
rm -rf "$work" && mkdir -p "$work"
export LECTURE_REGISTRY=$work/registry.reg
library=$(realpath "$3/../libtest_com_counter.so")

"$lecture" register "$library" | grep -qx "registered $library"

cat > "$work/script.txt" <<'SCRIPT'
# comments and blank lines are skipped

Value
Value = 5
Add(3)
VALUE
Title = "say \"hi\" \\ 视频"
Title
Spec = {"2", "http://x/c.kcw"}
Spec
Spec = {1, "http://x", "extra"}
Fail("disk on fire")
FailWithCode(-2147024809, "bad argument")
Nothing
Press(65)
wait 50
screenshot shot.png
Secret
Ready
SCRIPT
# The failing calls are printed where they happen, the script goes on, and the run then says how
# many lines failed and exits 1.
status=0
(cd "$work" && "$lecture" host CounterLib.Counter script.txt > out.txt 2> err.txt) || status=$?
[ "$status" = 1 ] || { echo "host with failing calls: exit $status, expected 1" >&2; exit 1; }
grep -qx 'lecture host: 4 script lines failed' "$work/err.txt"
cat > "$work/expected.txt" <<'EXPECTED'
Value = 0
event OnChanged(5)
OK
OK
VALUE = 8
OK
Title = "say \"hi\" \\ 视频"
OK
Spec = {2, "http://x/c.kcw"}
FAILED 0x80020005 Spec, argument Value: Pair has 2 fields, the value 3
FAILED 0x8000FFFF disk on fire
FAILED 0x80070057 bad argument
FAILED 0x80020006 unknown name Nothing
event OnKey(65)
OK
OK
Secret = 42
Ready = true
EXPECTED
diff -u "$work/expected.txt" "$work/out.txt"
head -c 8 "$work/shot.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a"

# Calls come from standard input when no script is given; a syntax error fails the run.
printf 'Value = 2\nValue\n' | "$lecture" host CounterLib.Counter > "$work/stdin.txt"
printf 'event OnChanged(2)\nOK\nValue = 2\n' | diff -u - "$work/stdin.txt"
if echo 'Add(' | "$lecture" host CounterLib.Counter > /dev/null 2>&1; then
  echo "a syntax error must fail the run" >&2
  exit 1
fi
# A clean script exits 0; a script that is no file is refused before anything runs.
printf 'Value = 1\nAdd(1)\n' | "$lecture" host CounterLib.Counter > /dev/null
for bad in "$work" /dev/zero "$work/none.txt"; do
  status=0
  "$lecture" host CounterLib.Counter "$bad" > /dev/null 2> "$work/bad.txt" || status=$?
  [ "$status" = 1 ] || { echo "host with script $bad: exit $status, expected 1" >&2; exit 1; }
  grep -q "cannot \(read\|open\) $bad" "$work/bad.txt"
done

"$lecture" idl "$library" > "$work/lib.idl"
grep -q '^library CounterLib$' "$work/lib.idl"
grep -A1 -F '[propget, id(7), hidden]' "$work/lib.idl" | grep -qF 'HRESULT Secret([out, retval] long* Value);'

"$lecture" unregister "$library" > /dev/null
if "$lecture" host CounterLib.Counter < /dev/null 2> "$work/gone.txt"; then
  echo "creation must fail after unregister" >&2
  exit 1
fi
grep -q 'run `lecture register` first' "$work/gone.txt"
echo "host: all good"
