#!/usr/bin/env bash
# lecture watch with an on-demand lecture, as a person sees it: the recorded video plays and the
# screen shows the index entry that is due at its position, whether the index is a file, a file:///
# address or a compressed index over HTTP; a page entry shows the page; an index that cannot be read
# leaves the screen empty while the video plays; media no engine here can play is refused.
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 work=$3/watch_ondemand
media=$(realpath "$3/../../test-media")
# shellcheck source=support/site.sh
. "$src/tests/apps/support/site.sh"
rm -rf "$work" && mkdir -p "$work/lecture" "$work/site/lecture"
export XDG_CONFIG_HOME=$work/config

# shows SHOT SCREEN VIDEO: the screen area and the video column show these colours ("R,G,B").
shows() {
  printf '60 100 540 360 colour:%s the screen\n740 90 180 120 colour:%s the video\n' "$2" "$3" |
    python3 "$src/tests/apps/pnglooks.py" "$1"
}
green=0,255,0
# watch SECONDS SHOT ARGUMENTS...
watch() {
  local seconds=$1 shot=$2
  shift 2
  "$lecture" watch "$@" --seconds "$seconds" --screenshot "$shot" >"$shot.out" 2>&1 || { cat "$shot.out"; exit 1; }
}

# An index entry: caption, (unread), time in ms, location, (unread), type.
entry() { echo "  <item caption=\"$1\" n=\"\" time=\"$2\" location=\"$3\" m=\"\" type=\"$4\"/>"; }

# 1. An XML index beside its pictures, named by a path: after about three seconds the entry of
#    1.5 s is due, the one of 100 s not yet.
cp "$media"/red.jpg "$media"/yellow.jpg "$media"/cyan.jpg "$media"/magenta.html "$work/lecture/"
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo "<index>"
  entry "Opening" 0 red.jpg SCR
  entry "Main part" 1500 yellow.jpg SCR
  entry "###" 100000 cyan.jpg SCR
  echo "</index>"
} >"$work/lecture/index.xml"
watch 3 "$work/file.png" --media "$media/green.mkv" --index "$work/lecture/index.xml"
shows "$work/file.png" 255,255,0 "$green"

# 1b. The same in a host, with the newer player, which an installed player version from 9 on selects.
export LECTURE_REGISTRY=$work/registry.reg
cat >"$LECTURE_REGISTRY" <<'REG'
[HKEY_LOCAL_MACHINE\SOFTWARE\Classes\Software\Microsoft\Multimedia\Components\Informational\playback_WMP\Files\File2]
"Version"="9.00.00.3250"
REG
"$lecture" register >/dev/null
cat >"$work/newer.txt" <<SCRIPT
BroadCastType = 1
URLMedia = "$media/green.mkv"
URLKel = "$work/lecture/index.xml"
Start()
wait 3000
PlayerName
screenshot $work/newer.png
Stop()
SCRIPT
"$lecture" host TovikProj.Tovik "$work/newer.txt" >"$work/newer.out" 2>&1 || { cat "$work/newer.out"; exit 1; }
grep -qx "PlayerName = 1" "$work/newer.out" || { echo "the newer player was not chosen"; cat "$work/newer.out"; exit 1; }
shows "$work/newer.png" 255,255,0 "$green"
# From here on the newer player plays.

# 2. A page entry, the index named by a file:/// address (the web engine takes its time to start).
{
  echo "<index>"
  entry "Opening" 0 red.jpg SCR
  entry "A page" 1000 magenta.html HTML
  echo "</index>"
} >"$work/lecture/pages.xml"
watch 6 "$work/page.png" --media "file://$media/green.mkv" --index "file://$work/lecture/pages.xml"
shows "$work/page.png" 255,0,255 "$green"

# 3. Over HTTP: a compressed index (GHX) whose pictures are compressed too, and the video itself.
cp "$media/green.mkv" "$work/site/"
python3 - "$media" "$work/site/lecture" <<'PY'
import struct, sys, zlib
media, out = sys.argv[1], sys.argv[2]
def packed(data):
    return struct.pack("<i", len(data)) + zlib.compress(data)
for name in ("red", "cyan"):
    jpeg = open(f"{media}/{name}.jpg", "rb").read()
    open(f"{out}/{name}.ghj", "wb").write(packed(b"\0" * 8 + jpeg))
index = ('<index>\r\n<item caption="Opening" n="" time="0" location="red.ghj" m="" type="SCR"/>\r\n'
         '<item caption="Next" n="" time="1200" location="cyan.ghj" m="" type="SCR"/>\r\n</index>')
open(f"{out}/index.GHX", "wb").write(packed(index.encode()))
PY
site_start "$lecture" "$work/site"
base=${site_url%/}
watch 3 "$work/http.png" --media "$base/green.mkv" --index "$base/lecture/index.GHX"
shows "$work/http.png" 0,255,255 "$green"

# 4. An index that cannot be read: the video plays all the same, the screen stays empty.
watch 3 "$work/noindex.png" --media "$media/green.mkv" --index "$work/lecture/missing.xml"
shows "$work/noindex.png" 255,255,255 "$green"

# 5. RealPlayer media: there is no engine for it here, and the viewer says so.
set +e
"$lecture" watch --media "$work/lecture/talk.rm" --index "$work/lecture/index.xml" --seconds 1 \
  >"$work/rm.out" 2>&1
status=$?
set -e
[ "$status" = 1 ] || { echo "RealPlayer media: exit $status, expected 1"; cat "$work/rm.out"; exit 1; }
grep -q "RealPlayer" "$work/rm.out" || { echo "RealPlayer media: no message"; cat "$work/rm.out"; exit 1; }
echo "watch_ondemand: screenshots in $work"
