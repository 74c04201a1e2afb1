#!/usr/bin/env bash
# display: x11 wayland
# The Debian package that CPack makes of this build, installed with apt into a fresh root that holds
# only what the package depends on (and what every Debian desktop has: the MIME and desktop-entry
# tools), then run there with no build tree in sight: lecture is on the PATH and says its version,
# the demonstration plays on the display, the desktop entries pass their validator and a courseware
# (and a broadcast's configuration document) opens in its viewer's entry.
# Needs root: the root is an overlay in a mount namespace of the test's own, entered with chroot;
# its mounts end with the test.
set -euo pipefail
lecture=$1 src=$2 tests=$3
work=$tests/package
if [ -z "${LECTURE_PACKAGE_NAMESPACE:-}" ]; then
  [ "$(id -u)" = 0 ] || { echo "package: needs root (a mount namespace and chroot)"; exit 1; }
  rm -rf "$work" && mkdir -p "$work"
  exec env LECTURE_PACKAGE_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
fi
build=$(cd "$tests/../.." && pwd)
kit=$tests/lecture_testkit
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
version=$("$lecture" --version)

cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/cpack/lecture_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no one .deb:"; cat "$work/cpack.log"; exit 1; }
deb=${debs[0]}

# What the package holds, before it is installed anywhere.
dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/contents"
for path in ./usr/bin/lecture "./usr/lib/$triplet/lecture/libKalvoraPlayer.so" \
  "./usr/lib/$triplet/lecture/libTovikProj.so" ./usr/share/applications/lecture-play.desktop \
  ./usr/share/applications/lecture-watch.desktop ./usr/share/icons/hicolor/scalable/apps/lecture.svg \
  ./usr/share/mime/packages/lecture.xml ./usr/share/doc/lecture/README.md \
  ./usr/share/doc/lecture/examples/sample.kcw ./usr/share/doc/lecture/examples/sample.xml; do
  grep -qx "$path" "$work/contents" || { echo "the package lacks $path"; cat "$work/contents"; exit 1; }
done

python3 "$src/tests/apps/support/package_root.py" "$work/lower" "$deb" \
  apt xdg-utils desktop-file-utils shared-mime-info >"$work/root.log"
root=$work/root
mkdir -p "$root" "$work/upper" "$work/overlay"
mount -t overlay lecture-package-root -o "lowerdir=$work/lower,upperdir=$work/upper,workdir=$work/overlay" "$root"
for system in dev proc sys; do mount --rbind "/$system" "$root/$system"; done
mkdir -p "$root/run/user" && mkdir -m 700 "$root/run/user/0"
display=()
if [ "$LECTURE_DISPLAY" = x11 ]; then
  mkdir -p "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  display=(QT_QPA_PLATFORM=xcb "DISPLAY=$DISPLAY")
else
  mkdir -p "$root/run/wayland"
  mount --bind "$(dirname "$WAYLAND_DISPLAY")" "$root/run/wayland"
  display=(QT_QPA_PLATFORM=wayland "WAYLAND_DISPLAY=/run/wayland/$(basename "$WAYLAND_DISPLAY")" QT_IM_MODULE=compose)
fi
# A login's environment, nothing of the test's: the root's own PATH, home and runtime folder.
in_root() {
  chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/0 "$@"
}
# What the root's packages made when they were installed and no package holds (the compiled
# GSettings schemas, the GIO modules' cache, the loader cache...): their triggers make it again,
# as on a machine where they were installed one by one.
in_root sh -c 'ldconfig && for path in $(cut -d" " -f1 /var/lib/dpkg/triggers/File | sort -u); do
  dpkg-trigger --no-await --by-package=dpkg "$path"; done && dpkg --triggers-only -a' >"$work/triggers.log" 2>&1 ||
  { cat "$work/triggers.log"; exit 1; }
for tree in "$build" "$src"; do
  [ ! -e "$root$tree" ] || { echo "the root shows $tree"; exit 1; }
done
in_root sh -c '! command -v lecture' >/dev/null || { echo "lecture is in the root before the package"; exit 1; }

# apt as on a user's machine, but with no package source: what the root lacks is an unmet
# dependency here, never a download.
cp "$deb" "$root/tmp/"
touch "$root/tmp/no-sources.list" && mkdir "$root/tmp/no-sources.d"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Dir::Etc::SourceList=/tmp/no-sources.list \
  -o Dir::Etc::SourceParts=/tmp/no-sources.d "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
[ "$(in_root sh -c 'command -v lecture')" = /usr/bin/lecture ] || { echo "lecture is not on the root's PATH"; exit 1; }
got=$(in_root lecture --version)
[ "$got" = "$version" ] || { echo "installed lecture --version: '$got', expected '$version'"; exit 1; }
! readelf -d "$root/usr/bin/lecture" | grep -E 'R(UN)?PATH' ||
  { echo "the installed program keeps a library path of the build"; exit 1; }

# The desktop: the entries pass the validator with nothing to say, and the package's triggers made
# the MIME and desktop databases know the file types and the entries that open them.
said=$(in_root desktop-file-validate /usr/share/applications/lecture-play.desktop \
  /usr/share/applications/lecture-watch.desktop 2>&1) && [ -z "$said" ] ||
  { echo "desktop-file-validate: $said"; exit 1; }
expect_default() {
  got=$(in_root xdg-mime query default "$1")
  [ "$got" = "$2" ] || { echo "xdg-mime query default $1: '$got', expected '$2'"; exit 1; }
}
expect_default application/x-kalvora-courseware lecture-play.desktop
expect_default application/x-tovik-living-broadcast+xml lecture-watch.desktop
grep -qx '50:application/x-kalvora-courseware:\*\.kcw' "$root/usr/share/mime/globs2" &&
  grep -qx '60:application/x-tovik-living-broadcast+xml:LivingBr.xml:cs' "$root/usr/share/mime/globs2" ||
  { echo "the MIME database lacks the file types:"; grep -i 'kcw\|LivingBr' "$root/usr/share/mime/globs2"; exit 1; }

# The demonstration from the installed program, as a person starts it.
viewer=(env "${display[@]}" QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu lecture demo)
in_root "${viewer[@]}" --seconds 5 --screenshot /tmp/demo.png 2>"$work/demo.err" ||
  { echo "the installed lecture demo failed:"; cat "$work/demo.err"; exit 1; }
# The window as saved after its five seconds, whatever it had come to show by then.
size=$(python3 -c 'import struct, sys
head = open(sys.argv[1], "rb").read(24)
print("%d %d" % struct.unpack(">II", head[16:24]) if head[:8] == b"\x89PNG\r\n\x1a\n" else "0 0")' "$root/tmp/demo.png")
read -r width height <<<"$size"
[ "$width" -ge 400 ] && [ "$height" -ge 300 ] || { echo "demo --seconds 5 saved a ${width}x$height picture"; exit 1; }
# Once the lesson has come to its slide's first point, the page, the slide and the video show.
cat >"$root/tmp/lesson.txt" <<SCRIPT
ui wait PanelLecture colour 240 138 36 0.001
screenshot /tmp/lesson.png
SCRIPT
in_root "${viewer[@]}" --script /tmp/lesson.txt 2>"$work/lesson.err" ||
  { echo "the installed lecture demo failed:"; cat "$work/lesson.err"; exit 1; }
cp "$root/tmp/demo.png" "$root/tmp/lesson.png" "$work/"
for what in "the slide's first point F08A24 0.001" "the teacher's board in the video 2F4F3E 0.005"; do
  read -r -a words <<<"$what"
  limit=${words[-1]} colour=${words[-2]}
  got=$("$kit" share "$work/lesson.png" "$colour" 24)
  awk -v g="$got" -v l="$limit" 'BEGIN { exit !(g > l) }' ||
    { echo "${what% * *}: share $got of $colour, expected above $limit (see $work/lesson.png)"; exit 1; }
done
# The installed translation: under an English locale the player's captions are English.
printf 'ui read suiPanelVideoCaption\n' >"$root/tmp/caption.txt"
in_root env LANG=en_US.UTF-8 "${viewer[@]}" --script /tmp/caption.txt >"$work/caption.out" 2>"$work/caption.err" ||
  { echo "the installed lecture demo failed:"; cat "$work/caption.err"; exit 1; }
grep -qxF 'suiPanelVideoCaption = "Video"' "$work/caption.out" ||
  { echo "no English caption from the installed program:"; cat "$work/caption.out"; exit 1; }
echo "package: ok, $(basename "$deb") in $(grep -o '[0-9]* packages' "$work/root.log")"
