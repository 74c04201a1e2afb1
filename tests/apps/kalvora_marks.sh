#!/usr/bin/env bash
# Bookmarks and the note in the component container, used as a student uses them: the form's
# buttons, the mark dialog and the notepad. They are in the user-data file and back on screen when
# the courseware is opened again by a new run of the program; a save into a read-only folder is
# reported and loses nothing that was saved before.
# display: x11 wayland
set -euo pipefail
# The captions as the controls write them, which an unset locale shows.
export LC_ALL=C.UTF-8
lecture=$1
source=$2
work=$3/kalvora_marks
rm -rf "$work" && mkdir -p "$work"
export LECTURE_REGISTRY=$work/registry.reg
export LECTURE_DOCUMENTS_DIR=$work/docs
export PYTHONPATH=$source/tests/apps
fail() { echo "kalvora marks: $*" >&2; exit 1; }

"$lecture" register > /dev/null
"$lecture" pack "$source/samples/sample.xml" "$work/sample.kcw"
# The sample's identifier names its user-data file.
userdata=$work/docs/Brannok/Kalvora/20261213001.xml

host() {  # host SCRIPT OUTPUT: runs the container, keeping what it printed but paint and focus events
  (cd "$work" && "$lecture" host KalvoraPlayer.KalvoraPlayerForm "$1" > "$2.raw" 2> "$2.err") || {
    cat "$work/$2.raw" "$work/$2.err" >&2
    fail "$1 failed"
  }
  grep -v '^event On\(Paint\|Activate\|Deactivate\)$' "$work/$2.raw" > "$work/$2"
}

# First run: a mark through the dialog (the lines after the click act inside it), then a note of
# two lines typed into the notepad and saved.
cat > "$work/add.txt" <<SCRIPT
CourseWare = "$work/sample.kcw"
ui click "书签"
ui click suiButtonAddUserMark
ui set SpinEditHour 100
ui set SpinEditMin 2
ui set suiEditTitle "第一节 intro"
ui click suiButOk
ui click "记事本"
ui set RichEditNote "line one"
ui key RichEditNote Return
ui type RichEditNote "line two"
ui click suiButtonSaveNote
Close()
SCRIPT
host add.txt add.out
[ "$(grep -c '^OK$' "$work/add.out")" = 13 ] || { cat "$work/add.out" >&2; fail "a step of the first run failed"; }

python3 - "$userdata" <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
marks = [(m.get("time"), m.get("text")) for m in root.find("user_mark")]
assert marks == [("100:02:00.000", "第一节 intro")], marks
note = root.find("user_note").get("note")
assert note == "line one\r\nline two\r\n", repr(note)
PY

# Second run, a new process: the courseware opened again shows both.
cat > "$work/again.txt" <<SCRIPT
CourseWare = "$work/sample.kcw"
ui click "书签"
ui read ListViewUserMark
screenshot marks.png
ui click "记事本"
ui read RichEditNote
screenshot note.png
SCRIPT
host again.txt again.out
cat > "$work/again.expected" <<'EXPECTED'
OK
OK
ListViewUserMark[0] = "100:02:00", "第一节 intro"
OK
OK
RichEditNote[0] = "line one"
RichEditNote[1] = "line two"
OK
EXPECTED
diff -u "$work/again.expected" "$work/again.out"

# What a person sees: text in the first row of the grey list, both in the time column and under
# the title, and nothing below it; two lines of text on the note's pale yellow, then nothing.
python3 - "$work/marks.png" "$work/note.png" <<'PY'
import sys
import pngcheck
_, _, rows = pngcheck.load(sys.argv[1])
left, top, right, bottom = pngcheck.surface(rows, (0xdb, 0xdb, 0xdb))
assert right - left > 200 and bottom - top > 150, (left, top, right, bottom)
assert pngcheck.ink(rows, left, top, left + 70, top + 16) > 20, "no time in the first row"
assert pngcheck.ink(rows, left + 90, top, right, top + 16) > 20, "no title in the first row"
assert pngcheck.ink(rows, left, top + 20, right, bottom) == 0, "more than one row"
_, _, rows = pngcheck.load(sys.argv[2])
left, top, right, bottom = pngcheck.surface(rows, (0xff, 0xff, 0xe1))
lines = [pngcheck.ink(rows, left, top + 17 * i, right, top + 17 * i + 16) for i in range(4)]
assert lines[0] > 20 and lines[1] > 20 and lines[2] == 0 and lines[3] == 0, lines
PY

# Script mistakes end the run with status 1 and never hang it: a button whose tab is not shown
# cannot be clicked, and a dialog the script leaves open is closed (with Cancel) at its end.
cp "$userdata" "$work/before.xml"
cat > "$work/mistakes.txt" <<SCRIPT
CourseWare = "$work/sample.kcw"
ui click suiButtonAddUserMark
ui click "书签"
ui click suiButtonAddUserMark
ui set suiEditTitle "left open"
SCRIPT
status=0
(cd "$work" && timeout 60 "$lecture" host KalvoraPlayer.KalvoraPlayerForm mistakes.txt > mistakes.raw 2>&1) || status=$?
[ "$status" = 1 ] || { cat "$work/mistakes.raw" >&2; fail "a script with mistakes ended with status $status"; }
grep -q '^FAILED no widget "suiButtonAddUserMark" is on screen$' "$work/mistakes.raw" || fail "hidden button clicked"
grep -q '^FAILED the script ended while "添加书签" was open$' "$work/mistakes.raw" || fail "open dialog not reported"
cmp "$work/before.xml" "$userdata" || fail "a dialog closed by the end of the script added a mark"

# A read-only user-data folder (a read-only bind mount in a private mount namespace, which holds
# for the superuser too): the new mark shows, the failure is reported, the file stays as it was.
folder=$(dirname "$userdata")
if unshare -m true 2> /dev/null; then
  cat > "$work/readonly.txt" <<SCRIPT
CourseWare = "$work/sample.kcw"
ui click "书签"
ui click suiButtonAddUserMark
ui set SpinEditSec 5
ui set suiEditTitle "not saved"
ui click suiButOk
ui read qt_msgbox_label
ui click "OK"
ui read ListViewUserMark
SCRIPT
  (cd "$work" && unshare -m sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" && shift && exec "$@"' \
    sh "$folder" "$lecture" host KalvoraPlayer.KalvoraPlayerForm readonly.txt > readonly.raw 2> readonly.err) || {
    cat "$work/readonly.raw" "$work/readonly.err" >&2
    fail "the read-only run failed"
  }
  grep -q '^qt_msgbox_label = "未能保存书签和记事本：.*Read-only file system' "$work/readonly.raw" || {
    cat "$work/readonly.raw" >&2
    fail "the failed save was not reported"
  }
  grep -q '^ListViewUserMark\[1\] = "100:02:00", "第一节 intro"$' "$work/readonly.raw" || fail "marks lost on screen"
  grep -q '^ListViewUserMark\[0\] = "00:00:05", "not saved"$' "$work/readonly.raw" || fail "the new mark is not shown"
  cmp "$work/before.xml" "$userdata" || fail "the user-data file changed"
  # The file and the lock file every save takes beside it (made by the first run), nothing else.
  [ "$(ls "$folder" | tr '\n' ' ')" = "$(basename "$userdata") $(basename "$userdata").lock " ] ||
    fail "files left behind: $(ls "$folder")"
else
  echo "kalvora marks: read-only folder skipped (no private mount namespace here)"
fi
echo "kalvora marks: all good"
