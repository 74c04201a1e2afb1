#!/usr/bin/env bash
# The KalvoraPlayer control in the component container: registered with the other shipped
# libraries, created by its ProgID, opening the sample courseware and playing it, with its type
# library printed as IDL.
# display: x11 wayland
set -euo pipefail
lecture=$1
source=$2
work=$3/kalvora_host
rm -rf "$work" && mkdir -p "$work"
export LECTURE_REGISTRY=$work/registry.reg
export LECTURE_DOCUMENTS_DIR=$work/docs

"$lecture" register | grep -q '^registered .*/libKalvoraPlayer.so$'
"$lecture" pack "$source/samples/sample.xml" "$work/sample.kcw"

cat > "$work/script.txt" <<SCRIPT
Length
Play()
CourseWare = "$work/sample.kcw"
CourseWare
Length
Play()
wait 1200
Position
Pause()
Stop()
Position
screenshot shot.png
AboutBox()
answer OK
answer OK
AboutBox()
AboutBox()
ShowAccessories(1, 1, 1, 1, 1, 1)
CoursewareSpec
Close()
Length
Position
SCRIPT
# Two calls fail (no courseware open yet, and after Close): the run exits 1 and says so.
status=0
(cd "$work" && "$lecture" host KalvoraPlayer.KalvoraPlayerForm script.txt > out.txt 2> err.txt) || status=$?
[ "$status" = 1 ] && grep -qx 'lecture host: 2 script lines failed' "$work/err.txt" || {
  echo "exit $status" >&2
  cat "$work/err.txt" >&2
  exit 1
}
# Painting and focus events depend on the window system; the calls' answers do not.
grep -v '^event On\(Paint\|Activate\|Deactivate\)$' "$work/out.txt" | sed 's/^Position = [1-9][0-9]*$/Position = <playing>/' > "$work/calls.txt"
cat > "$work/expected.txt" <<EXPECTED
Length = 0
FAILED 0x8000FFFF Play: no courseware is open
OK
CourseWare = ""
Length = 9000
OK
Position = <playing>
OK
OK
Position = 0
OK
box "About" -> OK
OK
box "About" -> OK
OK
box "About" -> closed unanswered
OK
OK
CoursewareSpec = {0, "", ""}
OK
Length = 0
FAILED 0x8000FFFF Position: no courseware is open
EXPECTED
diff -u "$work/expected.txt" "$work/calls.txt"
head -c 8 "$work/shot.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a"
# The sample's identifier names its user-data file, made from the template.
grep -q 'keluserdata ver="2.0"' "$work/docs/Brannok/Kalvora/20261213001.xml"

"$lecture" idl KalvoraPlayer > "$work/KalvoraPlayer.idl"
diff -u "$source/tests/recorded/control/KalvoraPlayer.idl" "$work/KalvoraPlayer.idl"
echo "kalvora host: all good"
