#!/usr/bin/env bash
# A copied program folder loads the control libraries copied with it, never those of the build it
# came from: the program looks for them beside itself, not at the folders it was compiled in.
set -euo pipefail
lecture=$1
work=$3/copied_build
rm -rf "$work" && mkdir -p "$work"
copy=$work/elsewhere/bin
mkdir -p "$copy"
cp "$lecture" "$(dirname "$lecture")"/lib*.so "$copy/"
export LECTURE_REGISTRY=$work/registry.reg
unset LECTURE_LIBRARY_PATH

out=$("$copy/lecture" register)
for name in KalvoraPlayer TovikProj; do
  echo "$out" | grep -qx "registered $copy/lib$name.so" || { echo "register: $out"; exit 1; }
done
# The registry names the copy's libraries, so a host creates the copy's controls.
grep -q "$copy/libKalvoraPlayer.so" "$LECTURE_REGISTRY"
! grep -q "$(dirname "$(realpath "$lecture")")" "$LECTURE_REGISTRY"

# Without its libraries the copy says where it looked instead of reaching back into the build.
rm "$copy"/lib*.so
status=0
err=$("$copy/lecture" idl KalvoraPlayer 2>&1 >/dev/null) || status=$?
[ "$status" = 1 ] || { echo "idl without libraries: exit $status ($err)"; exit 1; }
echo "copied build: ok"
