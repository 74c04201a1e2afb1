#!/usr/bin/env bash
# lecture help script lists the lines of a host script and, for each program, the widgets its ui
# lines reach: every widget it names is found on screen in the real program, after the line the
# help says shows it, and a bottom-bar button of the broadcast viewer by the caption it shows.
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 work=$3/script_help
media=$(realpath "$3/../../test-media")
rm -rf "$work" && mkdir -p "$work"
export LECTURE_DOCUMENTS_DIR=$work/docs XDG_CONFIG_HOME=$work/config
fail() { echo "FAIL: $*" >&2; exit 1; }

"$lecture" help script >"$work/help.txt" || fail "help script"
"$lecture" help | grep -q "'lecture help script'" || fail "the command list does not name the topic"
# The lines of the language, from the tables the runners keep.
for line in "wait file" "screenshot FILE.png" "answer OK|Cancel|Yes|No" "ui click NAME" "ui wait NAME colour" \
  "ui where NAME" "key NAME"; do
  grep -qF "  $line" "$work/help.txt" || fail "help script does not list \"$line\""
done

# script PROGRAM: a host script that checks, group by group, that each widget the help lists for
# PROGRAM is on screen there ("ui where" fails for one that is not).
script() {
  python3 - "$work/help.txt" "$1" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
block = re.search(r"^Widgets of " + re.escape(sys.argv[2]) + r" \(.*\):\n((?:  .*\n)+)", text, re.M)
assert block, "no widgets listed for " + sys.argv[2]
closing = None
count = 0
for line in block.group(1).splitlines():
    group = re.match(r"  (?:in the window|once `(.*?)` ran(?:, until `(.*?)`)?):$", line)
    if group:
        if closing:
            print(closing)
        if group.group(1):
            print(group.group(1))
        closing = group.group(2)
        continue
    if re.match(r" {5}", line):
        continue  # what the widget above is, wrapped
    name = re.match(r"    (\"[^\"]+\"|\S+)\s", line)
    assert name, "unreadable line: " + line
    print("ui where " + name.group(1))
    count += 1
if closing:
    print(closing)
assert count >= 10, f"only {count} widgets listed for {sys.argv[2]}"
PY
}

mkdir -p "$work/lesson"
cp "$media/colour.mkv" "$media/green.html" "$work/lesson/"
cat >"$work/lesson/lesson.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kelcourseware ver="2.0" id="script-help">
  <content>
    <stream name="video"><resources><resource time="00:00:00.000" type="asf" url="colour.mkv"/></resources></stream>
    <stream name="lecture"><resources><resource time="00:00:00.000" type="html" url="green.html"/></resources></stream>
    <stream name="mark"><resources><resource time="00:00:00.000" type="string" url="Only entry"/></resources></stream>
  </content>
</kelcourseware>
XML
script "lecture play" >"$work/play.txt"
"$lecture" play "$work/lesson/lesson.xml" --from-start --script "$work/play.txt" >"$work/play.out" 2>&1 ||
  { cat "$work/play.out"; fail "a widget lecture help script lists for lecture play is not there"; }

cp "$media/red.jpg" "$work/lesson/"
cat >"$work/lesson/index.xml" <<'XML'
<index>
  <item caption="Opening" n="" time="0" location="red.jpg" m="" type="SCR"/>
  <item caption="Later" n="" time="100000" location="red.jpg" m="" type="SCR"/>
</index>
XML
script "lecture watch" >"$work/watch.txt"
# The bottom bar's index button, found by its caption, shows the list of an on-demand lecture.
grep -qx 'ui click "index"' "$work/watch.txt" || fail "the index button is not listed by its caption"
cat >>"$work/watch.txt" <<'SCRIPT'
ui click "index"
ui read ListBoxKel
SCRIPT
"$lecture" watch --media "$media/green.mkv" --index "$work/lesson/index.xml" --script "$work/watch.txt" \
  >"$work/watch.out" 2>&1 || { cat "$work/watch.out"; fail "a widget lecture help script lists for lecture watch is not there"; }
grep -q '^ListBoxKel\[1\] = "00:01:40:Later"' "$work/watch.out" || { cat "$work/watch.out"; fail "the index list"; }
echo "script_help: all good ($work)"
