#!/usr/bin/env bash
# cmake --install into a prefix of the user's own: the installed program loads the control libraries
# installed beside it (lib/<triplet>/lecture), not those of the build, and after the two commands
# the README gives, the desktop's databases under that prefix open a courseware in the player's
# entry and a broadcast's configuration document in the viewer's.
set -euo pipefail
lecture=$1 tests=$3
work=$tests/package_prefix
rm -rf "$work" && mkdir -p "$work/home"
build=$(cd "$tests/../.." && pwd)
prefix=$work/prefix
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
[ "$("$prefix/bin/lecture" --version)" = "$("$lecture" --version)" ]
unset LECTURE_LIBRARY_PATH
out=$(LECTURE_REGISTRY=$work/registry.reg "$prefix/bin/lecture" register)
for name in KalvoraPlayer TovikProj; do
  echo "$out" | grep -qx "registered $prefix/lib/$triplet/lecture/lib$name.so" ||
    { echo "register from the installed program: $out"; exit 1; }
done

update-mime-database "$prefix/share/mime"
update-desktop-database "$prefix/share/applications"
for pair in application/x-kalvora-courseware=lecture-play.desktop \
  application/x-tovik-living-broadcast+xml=lecture-watch.desktop; do
  got=$(env -i PATH="$PATH" HOME="$work/home" XDG_DATA_DIRS="$prefix/share" xdg-mime query default "${pair%%=*}")
  [ "$got" = "${pair#*=}" ] || { echo "xdg-mime query default ${pair%%=*}: '$got', expected '${pair#*=}'"; exit 1; }
done
grep -qx 'application/x-kalvora-courseware:\*\.kcw' "$prefix/share/mime/globs" ||
  { echo "the MIME database under the prefix lacks *.kcw"; exit 1; }
echo "package prefix: ok, $prefix"
