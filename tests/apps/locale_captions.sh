#!/usr/bin/env bash
# The viewers speak the locale's language: under an English locale both show their English
# captions (read through the host script, as a person reads them); under a Chinese or unset locale
# the captions the controls are written with. The program's own messages are English in every
# locale.
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 work=$3/locale_captions
media=$(realpath "$3/../../test-media")
rm -rf "$work" && mkdir -p "$work"
export LECTURE_REGISTRY=$work/registry.reg
export LECTURE_DOCUMENTS_DIR=$work/docs
export XDG_CONFIG_HOME=$work/config
fail() { echo "locale captions: $*" >&2; exit 1; }
# Only LANG chooses below.
unset LC_ALL LC_MESSAGES LANGUAGE

"$lecture" pack "$src/samples/sample.xml" "$work/sample.kcw"
cat >"$work/index.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<index>
  <item caption="Opening" n="" time="0" location="$media/red.jpg" m="" type="SCR"/>
</index>
XML

# run LOCALE NAME COMMAND-ARGUMENTS... (script lines on standard input): prints what the lines read
run() {
  local locale=$1 name=$2
  shift 2
  cat >"$work/$name.txt"
  LANG=$locale "$lecture" "$@" --script "$work/$name.txt" >"$work/$name.out" 2>"$work/$name.err" ||
    { cat "$work/$name.out" "$work/$name.err" >&2; fail "$name failed"; }
}
# expect NAME LINE...: the run's output holds each line as it is
expect() {
  local name=$1 line
  shift
  for line in "$@"; do
    grep -qxF "$line" "$work/$name.out" || { cat "$work/$name.out" >&2; fail "$name: no line '$line'"; }
  done
}

# The player: the video panel's caption, and the bookmark tab opened by its caption, whose first
# button is read (a mnemonic's marker is not read).
player_reads() {  # player_reads LOCALE NAME BOOKMARKS
  run "$1" "$2" play "$work/sample.kcw" <<SCRIPT
ui read suiPanelVideoCaption
ui click "$3"
ui read suiButtonAddUserMark
SCRIPT
}
player_reads en_US.UTF-8 play_en Bookmarks
expect play_en 'suiPanelVideoCaption = "Video"' 'suiButtonAddUserMark = "Add"'
player_reads zh_CN.UTF-8 play_zh 书签
expect play_zh 'suiPanelVideoCaption = "视频"' 'suiButtonAddUserMark = "添加"'
player_reads C play_c 书签
expect play_c 'suiPanelVideoCaption = "视频"' 'suiButtonAddUserMark = "添加"'

# The broadcast viewer on demand: the title bar's button that maximises the screen reads as a
# screen reader names it.
for pair in en_US.UTF-8:watch_en zh_CN.UTF-8:watch_zh; do
  run "${pair%%:*}" "${pair#*:}" watch --media "$media/green.mkv" --index "$work/index.xml" <<SCRIPT
ui read TSImg_Scr_Max
SCRIPT
done
expect watch_en 'TSImg_Scr_Max = "Maximise the screen"'
expect watch_zh 'TSImg_Scr_Max = "电子文档最大化"'

# The program's own words do not change with the locale.
LANG=en_US.UTF-8 "$lecture" --help >"$work/help_en.txt"
LANG=zh_CN.UTF-8 "$lecture" --help >"$work/help_zh.txt"
cmp -s "$work/help_en.txt" "$work/help_zh.txt" || fail "lecture --help differs between the locales"
if LANG=zh_CN.UTF-8 "$lecture" play "$work/missing.kcw" --seconds 1 2>"$work/missing.err"; then
  fail "a missing courseware played"
fi
python3 - "$work/missing.err" <<'PY' || { cat "$work/missing.err" >&2; fail "the error is not the program's English"; }
import sys
text = open(sys.argv[1], encoding="utf-8").read()
sys.exit("missing.kcw" not in text or any("\u4e00" <= c <= "\u9fff" for c in text))
PY
echo "locale captions: English under en_US, as written under zh_CN and C"
