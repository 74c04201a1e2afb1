#!/usr/bin/env bash
# display: x11 wayland
# Two lecture play windows on one courseware, used as two viewers would at once: each adds marks
# through the mark dialog and lines through the notepad, either in turn (each waits until its
# window shows the other's last line) or both at once, and they close in either order. Twenty
# rounds, each drawn at random (who begins, in turn or at once, how many marks, who closes first,
# a few extra readings that shift one window's pace); after every round the user-data file holds
# every mark and line of both windows, each once, and the place the last window kept. Every wait
# is for a state: a window showing a line (ui wait), a file holding a text (wait file), a program's
# output or end, each with a generous bound. MARKS_SEED=N repeats a run.
set -euo pipefail
# The captions as the controls write them, which an unset locale shows.
export LC_ALL=C.UTF-8
lecture=$1
work=$3/play_marks_two_windows
rm -rf "$work" && mkdir -p "$work/lesson"
export LECTURE_DOCUMENTS_DIR=$work/docs
seed=${MARKS_SEED:-$((RANDOM * 32768 + RANDOM))}
RANDOM=$seed
fail() {
  echo "play marks two windows (MARKS_SEED=$seed): $*" >&2
  exit 1
}

# A lecture of pages only: ten minutes, so that resuming never lands near its end.
cat > "$work/lesson/lesson.xml" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<kelcourseware ver="2.0" id="two-windows">
  <content>
    <stream name="lecture"><resources>
      <resource time="00:00:00.000" type="html" url="page.html"/>
      <resource time="00:10:00.000" type="html" url="page.html"/>
    </resources></stream>
  </content>
</kelcourseware>
XML
echo '<html><body>a page</body></html>' > "$work/lesson/page.html"
"$lecture" pack "$work/lesson/lesson.xml" "$work/lesson/lesson.kcw"
userdata=$work/docs/Brannok/Kalvora/two-windows.xml
mkdir -p "$(dirname "$userdata")"
printf '%s' '<keluserdata ver="2.0"><user_mark/><user_note note="notes&#13;&#10;"/></keluserdata>' > "$userdata"

# until BOUND_S CONDITION...: runs the condition (a command) until it holds, at most BOUND_S seconds.
until_true() {
  local bound=$(($1 * 10))
  shift
  for ((i = 0; i < bound; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# step WINDOW ROUND N: the lines adding mark N of the window (at WINDOW's hour, minute ROUND,
# second N) through the dialog, then its line of the note, typed at the note's end and saved.
step() {
  local hour=1
  [ "$1" = B ] && hour=2
  cat << SCRIPT
ui click "书签"
ui click suiButtonAddUserMark
ui set SpinEditHour $hour
ui set SpinEditMin $2
ui set SpinEditSec $3
ui set suiEditTitle "r$2 $1$3"
ui click suiButOk
ui click "记事本"
ui key RichEditNote Ctrl+End
ui key RichEditNote Return
ui type RichEditNote "line r$2 $1$3"
ui click suiButtonSaveNote
SCRIPT
}

# waits_for WINDOW ROUND N: the lines waiting until the window's notepad shows the line of mark N
# of the window (which is saved after the mark itself).
waits_for() {
  printf 'ui click "记事本"\nui wait RichEditNote "line r%s %s%s"\n' "$2" "$1" "$3"
}

# readings: a few extra readings of the list, 0 to 3 of them: they change nothing and shift the
# moment of the next save a little.
readings() {
  printf 'ui click "书签"\n'
  for ((k = RANDOM % 4; k > 0; k--)); do printf 'ui read ListViewUserMark\n'; done
}

expected_marks=()
expected_lines=()
started=$SECONDS
for round in $(seq 1 20); do
  dir=$work/round$round
  mkdir -p "$dir"
  first=A second=B
  ((RANDOM % 2)) && first=B second=A
  together=$((RANDOM % 2))
  marks=$((RANDOM % 2 + 1))
  closer=A
  ((RANDOM % 2)) && closer=B
  # Both windows wait at the start until both show their window (the output's first line).
  for w in A B; do
    printf 'ui click "书签"\nwait file "%s"\n' "$dir/go" > "$dir/$w.txt"
  done
  for ((n = 1; n <= marks; n++)); do
    for w in $first $second; do
      other=$second
      [ "$w" = "$second" ] && other=$first
      if ((together)); then
        readings >> "$dir/$w.txt"
      elif [ "$w" = "$first" ] && ((n > 1)); then
        waits_for "$other" "$round" $((n - 1)) >> "$dir/$w.txt"
      elif [ "$w" = "$second" ]; then
        waits_for "$other" "$round" "$n" >> "$dir/$w.txt"
      fi
      step "$w" "$round" "$n" >> "$dir/$w.txt"
      expected_marks+=("$(printf '%02d:%02d:%02d.000 r%d %s%d' $([ "$w" = A ] && echo 1 || echo 2) "$round" "$n" "$round" "$w" "$n")")
      expected_lines+=("line r$round $w$n")
    done
  done
  # The window that closes second waits until the first has gone.
  other=B
  [ "$closer" = B ] && other=A
  printf 'wait file "%s"\n' "$dir/closed" >> "$dir/$other.txt"

  for w in A B; do
    timeout 120 "$lecture" play "$work/lesson/lesson.kcw" --script "$dir/$w.txt" > "$dir/$w.out" 2> "$dir/$w.err" &
    eval "pid_$w=$!"
  done
  until_true 60 grep -q '^OK$' "$dir/A.out" || fail "round $round: window A did not start"
  until_true 60 grep -q '^OK$' "$dir/B.out" || fail "round $round: window B did not start"
  touch "$dir/go"
  pid=pid_$closer
  wait "${!pid}" || { cat "$dir/$closer.out" "$dir/$closer.err" >&2; fail "round $round: window $closer failed"; }
  touch "$dir/closed"
  pid=pid_$other
  wait "${!pid}" || { cat "$dir/$other.out" "$dir/$other.err" >&2; fail "round $round: window $other failed"; }
  echo "round $round: $first first, $([ $together = 1 ] && echo at once || echo in turn), $marks mark(s) each, $closer closed first"

  python3 - "$userdata" "$round" "${#expected_marks[@]}" "${expected_marks[@]}" "${expected_lines[@]}" << 'PY' || {
import sys
import xml.etree.ElementTree as ET
path, round_, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
marks, lines = sys.argv[4:4 + count], sys.argv[4 + count:]
root = ET.parse(path).getroot()
held = ["%s %s" % (m.get("time"), m.get("text")) for m in root.find("user_mark")]
note = root.find("user_note").get("note").split("\r\n")
assert note[-1] == "", repr(note)
note = note[:-1]
missing = [m for m in marks if m not in held]
assert not missing, "marks lost: %s; the file holds %s" % (missing, held)
assert sorted(held) == sorted(marks), "marks not once each: %s" % held
missing = [l for l in lines if l not in note]
assert not missing, "note lines lost: %s; the note is %s" % (missing, note)
assert sorted(l for l in note if l.startswith("line ")) == sorted(lines), "lines not once each: %s" % note
assert note[0] == "notes", note
assert root.find("lecture_resume") is not None, "the place to come back to is gone"
PY
    cp "$userdata" "$dir/userdata.xml"
    fail "round $round: the file lost something (it is kept as $dir/userdata.xml)"
  }
done
[ -z "$(ls "$(dirname "$userdata")" | grep -v -x -e two-windows.xml -e two-windows.xml.lock)" ] ||
  fail "files left beside the user-data file: $(ls "$(dirname "$userdata")")"
echo "play marks two windows: 20 rounds in $((SECONDS - started)) s (MARKS_SEED=$seed), all good"
