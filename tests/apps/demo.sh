#!/usr/bin/env bash
# lecture demo (the recorded lesson): wrong usage exits 2; without ffmpeg the first run says what is
# missing, exits 1 and leaves no content behind; the lesson served on 127.0.0.1 plays in the
# KalvoraPlayer viewer: once its slide shows the first of its three points (revealed by the first
# animation step at 8 s), the other two are still hidden (the second comes at 14 s), beside the
# video of the teacher.
# display: x11 wayland
set -euo pipefail
src=$2
. "$src/tests/apps/support/demo.sh"
demo_setup "$1" "$3" demo
export LECTURE_DOCUMENTS_DIR=$work/documents

. "$src/tests/apps/support/usage.sh"
expect_usage_errors "$lecture" demo "bogus" "live ondemand" "--seconds x" "--seconds -1" "--seconds nan" \
  "--screenshot a.png" "--fps 2"

set +e
XDG_CACHE_HOME=$work/fresh-cache PATH=/nonexistent "$lecture" demo --seconds 1 2>"$work/noffmpeg.err"
status=$?
set -e
[ "$status" = 1 ] || { echo "without ffmpeg: exit $status, expected 1"; cat "$work/noffmpeg.err"; exit 1; }
grep -q "ffmpeg is needed" "$work/noffmpeg.err" || { cat "$work/noffmpeg.err"; exit 1; }
[ -z "$(ls -A "$work/fresh-cache/lecture/demo")" ] || { echo "half-made content left: $(ls -A "$work/fresh-cache/lecture/demo")"; exit 1; }

# Once the slide's first point has come (its step is at 8 s; the second comes at 14 s).
cat >"$work/recorded.txt" <<SCRIPT
ui wait PanelLecture colour 240 138 36 0.001
screenshot $work/recorded.png
SCRIPT
demo_run recorded --script "$work/recorded.txt"
grep -q "^lecture demo: serving .* at http://127.0.0.1:[0-9]*/ (this machine only)" "$work/recorded.err" &&
  grep -q "^lecture demo: showing the recorded lesson .*courseware http://127.0.0.1:[0-9]*/lesson.kcw" "$work/recorded.err" ||
  { cat "$work/recorded.err"; exit 1; }

expect recorded "the slide's first point" F08A24 above 0.001
expect recorded "the slide's second and third points, before their steps" 2BA84A+7B4BC4 below 0.0003
expect recorded "the teacher's board in the video" 2F4F3E above 0.005
echo "demo: ok, screenshot $work/recorded.png"
