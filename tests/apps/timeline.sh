#!/usr/bin/env bash
# lecture timeline, black-box: exact notifications for a small document, host commands in virtual
# time, wrong arguments, and the sample courseware.
set -euo pipefail
lecture=$1 src=$2 work=$3/timeline
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$work/doc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kelcourseware ver="2.0" id="7">
  <content>
    <stream name="lecture"><resources>
      <resource time="00:00:00.000" type="ppthtml" url="p1.htm"/>
      <resource time="00:00:05.000" type="ppthtmleffect" url="p1.htm"/>
      <resource time="00:00:00.000" type="ppthtmleffect" url="p1.htm"/>
      <resource time="00:00:03.000" type="ppthtml" url="p2.htm"/>
    </resources></stream>
    <stream name="hidden" enabled="false"><resources>
      <resource time="00:00:01.000" type="ppthtml" url="x.htm"/>
    </resources></stream>
    <stream name="mark"><resources>
      <resource time="00:00:02.000" type="string" url="Intro"/>
      <resource time="00:00:06.000" type="string" url="Part 2"/>
    </resources></stream>
  </content>
</kelcourseware>
XML

# Plain play: first resource 1 ms after Play, equal starts 1 ms apart, runs to the last resource.
"$lecture" timeline "$work/doc.xml" > "$work/plain.out"
diff -u - "$work/plain.out" <<'OUT' || fail "plain play"
1	lecture	Playing	0	0
2000	mark	Playing	0	0
5001	lecture	Playing	1	0
5002	lecture	Playing	2	0
8000	mark	Playing	1	0
8002	lecture	Playing	3	0
OUT

# Host commands: pause and resume shift what follows; a seek shows the resource current there.
"$lecture" timeline "$work/doc.xml" --at 4000:pause --at 4500:play --at "7000:seek=1000" --until 9000 > "$work/cmds.out"
diff -u - "$work/cmds.out" <<'OUT' || fail "host commands"
1	lecture	Playing	0	0
2000	mark	Playing	0	0
4000	lecture	Paused	0	3999
4000	mark	Paused	0	2000
4500	lecture	Playing	0	3999
4500	mark	Playing	0	2000
5501	lecture	Playing	1	0
5502	lecture	Playing	2	0
7000	lecture	Playing	0	1000
7000	mark	Playing	-1	1000
8000	mark	Playing	0	0
OUT

# Stop rewinds; the next play starts over.
"$lecture" timeline "$work/doc.xml" --at 3000:stop --at 3500:play --until 5600 > "$work/stop.out"
diff -u - "$work/stop.out" <<'OUT' || fail "stop and play"
1	lecture	Playing	0	0
2000	mark	Playing	0	0
3000	lecture	Stopped	0	0
3000	mark	Stopped	0	0
3501	lecture	Playing	0	0
5500	mark	Playing	0	0
OUT

# Wrong arguments are usage errors (2); a missing courseware is an error (1).
for args in "" "$work/doc.xml --at 5:rewind" "$work/doc.xml --at x:play" "$work/doc.xml --until" \
  "$work/doc.xml --live mms://m/s"; do
  set +e; "$lecture" timeline $args > /dev/null 2>&1; rc=$?; set -e
  [ "$rc" = 2 ] || fail "'timeline $args' exited $rc, expected 2"
done
set +e; "$lecture" timeline "$work/none.kcw" > /dev/null 2> "$work/err"; rc=$?; set -e
[ "$rc" = 1 ] && grep -q "none.kcw" "$work/err" || fail "missing courseware: rc $rc, $(cat "$work/err")"

# The sample courseware, packed: every stream starts at once; equal starts step 1 ms apart.
"$lecture" pack "$src/samples/sample.xml" "$work/sample.kcw" > /dev/null
"$lecture" timeline "$work/sample.kcw" > "$work/sample.out"
diff -u - "$work/sample.out" <<'OUT' || fail "sample"
1	video	Playing	0	0
1	lecture	Playing	0	0
1	mark	Playing	0	0
5001	lecture	Playing	1	0
5001	mark	Playing	1	0
5002	lecture	Playing	2	0
9001	mark	Playing	2	0
9002	lecture	Playing	3	0
OUT
echo ok
