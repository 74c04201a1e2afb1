#!/usr/bin/env bash
# lecture pack / unpack / inspect, seen from outside: real files, real exit codes, JSON checked.
set -euo pipefail
lecture=$1 src=$2 work=$3/courseware_tools
rm -rf "$work" && mkdir -p "$work" && cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Resources 0, 5000, 0, 4000 ms apart start at 0, 5000, 5000, 9000; the times between pick the
# first of equal starts only at that exact time.
cat > ties.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kelcourseware ver="2.0" id="77">
  <content>
    <stream name="lecture"><resources>
      <resource time="00:00:00.000" type="html" url="a.html"/>
      <resource time="00:00:05.000" type="HTML" url="b.html"/>
      <resource time="00:00:00.000" type="html" url="c.html"/>
      <resource time="00:00:04.000" type="ppthtml" url="d.html"/>
    </resources></stream>
    <stream name="off" enabled="false"><resources>
      <resource time="00:00:01" type="whatever" url="x"/>
    </resources></stream>
  </content>
</kelcourseware>
XML
"$lecture" pack ties.xml ties.kcw
"$lecture" inspect ties.kcw --json --at 4999 --at 5000 --at 5001 --at 9000 > ties.json
python3 - ties.json <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
assert (d["ver"], d["id"], d["length"]) == ("2.0", "77", 9000), d
[s] = d["streams"]
assert s["name"] == "lecture" and s["enabled"] is True and s["type"] == 0, s
assert [r["start"] for r in s["resources"]] == [0, 5000, 5000, 9000], s
assert [r["time"] for r in s["resources"]] == [0, 5000, 0, 4000], s
assert [r["index"] for r in s["resources"]] == [0, 1, 2, 3], s
assert [(r["type"], r["typeName"]) for r in s["resources"]][1:] == [(3, "html"), (3, "html"), (4, "ppthtml")], s
assert s["indexAt"] == {"4999": 0, "5000": 1, "5001": 2, "9000": 3}, s["indexAt"]
[off] = d["disabled"]
assert off["name"] == "off" and off["enabled"] is False and "indexAt" not in off, off
assert off["resources"][0]["type"] == 255 and off["resources"][0]["typeName"] == "whatever", off
PY
"$lecture" inspect ties.kcw --at 5001 > ties.txt
grep -q '^length   9000 ms (00:00:09.000)$' ties.txt || fail "text length line"
grep -Eq '^ +2 +time 0 +start 00:00:05.000 +type +3 html +c.html$' ties.txt || fail "text resource line"
grep -q '^  at 5001: 2$' ties.txt || fail "text --at line"

# unpack gives back the document byte for byte, to a file or to stdout.
"$lecture" unpack ties.kcw back.xml && cmp ties.xml back.xml || fail "unpack to file"
"$lecture" unpack ties.kcw | cmp - ties.xml || fail "unpack to stdout"

# A GB2312 document is packed as UTF-8 and says so.
printf '<?xml version="1.0" encoding="GB2312"?>\n<kelcourseware ver="2.0" id="1"><content><stream name="mark"><resources><resource time="0:0:1" type="string" url="\xd6\xd0\xce\xc4"/></resources></stream></content></kelcourseware>\n' > gb.xml
"$lecture" pack gb.xml gb.kcw
"$lecture" unpack gb.kcw | head -c 38 | grep -q 'encoding="UTF-8"' || fail "declaration not rewritten"
"$lecture" inspect gb.kcw --json | python3 -c 'import json,sys; d=json.load(sys.stdin); assert d["streams"][0]["resources"][0]["url"] == "中文", d'

# A declaration of any length is rewritten too (a pattern matcher recursing per character once
# ran out of stack here).
python3 -c 'import sys; sys.stdout.buffer.write(b"<?xml version=\"1.0\"" + b" " * 300000 + b"encoding=\"GB2312\"?><kelcourseware ver=\"2.0\" id=\"5\"/>")' > longdecl.xml
"$lecture" pack longdecl.xml longdecl.kcw || fail "pack of a long declaration"
"$lecture" unpack longdecl.kcw | tr -s ' ' | grep -q '^<?xml version="1.0" encoding="UTF-8"?>' || fail "long declaration not rewritten"

# The sample the build packs.
"$lecture" pack "$src/samples/sample.xml" sample.kcw
"$lecture" inspect sample.kcw --json --at 0 | python3 -c '
import json, sys
d = json.load(sys.stdin)
assert [s["name"] for s in d["streams"]] == ["video", "lecture", "mark"], d
assert [s["name"] for s in d["disabled"]] == ["notes"], d
assert d["length"] == 9000, d'

# Containers that cannot load: the error is printed and the status is 1.
python3 - <<'PY'
import struct, zlib
doc = open("ties.xml", "rb").read()
good = struct.pack("<i", len(doc)) + zlib.compress(doc)
cases = {
    "short.kcw": good[:3],
    "zero.kcw": struct.pack("<i", 0) + good[4:],
    "negative.kcw": struct.pack("<i", -1) + good[4:],
    "cut.kcw": good[: len(good) // 2],
    "longer.kcw": struct.pack("<i", len(doc) + 1) + good[4:],
    "bomb.kcw": struct.pack("<i", 0x7FFFFFFF) + good[4:],
    "notxml.kcw": struct.pack("<i", 9) + zlib.compress(b"not <xml>"),
    "cutxml.kcw": struct.pack("<i", 60) + good[4:],
    "notime.kcw": (lambda d: struct.pack("<i", len(d)) + zlib.compress(d))(
        b'<?xml version="1.0"?><k ver="2.0"><content><stream name="s"><resources>'
        b'<resource type="html" url="x"/></resources></stream></content></k>'),
}
for name, data in cases.items():
    open(name, "wb").write(data)
open("trailing.kcw", "wb").write(good + b"\0garbage")
open("shortlen.kcw", "wb").write(struct.pack("<i", len(doc) - 2) + good[4:])  # cuts the closing ">"
PY
for f in short zero negative cut longer bomb notxml cutxml notime shortlen; do
  set +e; "$lecture" inspect $f.kcw > out.txt 2> err.txt; rc=$?; set -e
  [ $rc -eq 1 ] || fail "$f: status $rc"
  [ -s err.txt ] && [ ! -s out.txt ] || fail "$f: expected an error and no output"
done
grep -qi 'not well-formed' err.txt || fail "shortlen: $(cat err.txt)"
"$lecture" inspect trailing.kcw --json | grep -q '"id":"77"' || fail "trailing bytes"

# Another version loads silently with no streams.
sed 's/ver="2.0"/ver="2.0 "/' ties.xml > ver.xml
"$lecture" pack ver.xml ver.kcw
"$lecture" inspect ver.kcw --json | python3 -c '
import json, sys
d = json.load(sys.stdin)
assert d["ver"] == "2.0 " and d["streams"] == [] and d["length"] == 0 and d["id"] != "77", d'

# Authoring refuses what is not XML; wrong arguments are usage errors.
echo "<a><b></a>" > bad.xml
set +e
"$lecture" pack bad.xml bad.kcw 2> err.txt; [ $? -eq 1 ] || fail "pack of malformed XML"
[ ! -e bad.kcw ] || fail "pack wrote a container for malformed XML"
"$lecture" inspect ties.kcw --at x 2> /dev/null; [ $? -eq 2 ] || fail "--at x"
"$lecture" unpack 2> /dev/null; [ $? -eq 2 ] || fail "unpack without args"
set -e

# The tools agree on their inputs: inspect and timeline take the document itself, in any declared
# encoding, exactly as pack would store it.
"$lecture" inspect gb.xml --json | cmp - <("$lecture" inspect gb.kcw --json) || fail "inspect of the document"
"$lecture" inspect ties.xml | cmp - <("$lecture" inspect ties.kcw) || fail "inspect of ties.xml"
"$lecture" timeline gb.xml | cmp - <("$lecture" timeline gb.kcw) || fail "timeline of a GB2312 document"
# What the player refuses, pack refuses too, with the player's message; a version the player shows
# nothing of is packed with a warning.
sed 's/ time="00:00:05.000"//' ties.xml > notime.xml
for tool in "inspect notime.xml" "timeline notime.xml" "pack notime.xml refused.kcw"; do
  set +e; "$lecture" $tool > /dev/null 2> err.txt; rc=$?; set -e
  [ $rc -eq 1 ] || fail "$tool: status $rc"
  sed 's/^lecture [a-z]*: //' err.txt > "msg-${tool%% *}.txt"
done
cmp msg-inspect.txt msg-pack.txt && cmp msg-inspect.txt msg-timeline.txt || fail "the tools word the refusal differently"
grep -q 'attribute "time" of <resource> is missing' msg-pack.txt || fail "pack's refusal: $(cat msg-pack.txt)"
# The refusal says which resource to mend: its stream, its place there, its line and address.
grep -q ' in stream "lecture", resource 2 at line 6 (url "b.html")$' msg-pack.txt ||
  fail "pack's refusal does not name the resource: $(cat msg-pack.txt)"
sed 's/ time="00:00:04.000"/ time="4:00"/' ties.xml > badtime.xml
set +e; "$lecture" pack badtime.xml refused.kcw 2> err.txt; rc=$?; set -e
[ $rc -eq 1 ] && grep -q 'is not a clock text.* in stream "lecture", resource 4 at line 8 (url "d.html")$' err.txt ||
  fail "pack of a time that is no clock text: $rc $(cat err.txt)"
[ ! -e refused.kcw ] || fail "pack wrote a container the player refuses"
"$lecture" pack ver.xml ver2.kcw 2> err.txt
grep -q 'warning: ver.xml has version 2.0 , not 2.0' err.txt || fail "no version warning: $(cat err.txt)"
echo ok
