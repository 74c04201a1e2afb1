#!/usr/bin/env bash
# lecture picture: the screen picture decoders seen from outside.
set -u
lecture=$1 src=$2 work=$3/picture
data=$src/tests/apps/picture
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expected exit status, file, extra arguments
while read -r status file extra; do
  [ -z "$file" ] && continue
  out=$work/$file${extra// /}.png
  # shellcheck disable=SC2086
  "$lecture" picture "$data/$file" "$out" $extra >"$work/stdout" 2>"$work/stderr"
  got=$?
  [ "$got" = "$status" ] || fail "$file $extra: exit $got, expected $status ($(cat "$work/stderr"))"
  if [ "$status" = 0 ]; then
    [ "$(head -c 8 "$out" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$file: output is not a PNG"
    grep -q '64x48' "$work/stdout" || fail "$file: size not reported: $(cat "$work/stdout")"
  else
    [ ! -e "$out" ] || fail "$file $extra: wrote a picture for a dropped file"
    [ -s "$work/stderr" ] || fail "$file $extra: no message"
  fi
done <<'CASES'
0 plain.jpg
0 compressed.ghj
0 overlay.ghc
0 compressed.ghj --form ghj
1 plain.jpg --form ghj
1 compressed.ghj --form jpg
1 overlay.ghc --form ghj
1 truncated.jpg
1 damaged.ghj
1 lying.ghj
1 record-past-end.ghc
CASES

# The overlay is drawn over the picture: the two PNGs differ.
cmp -s "$work/compressed.ghj.png" "$work/overlay.ghc.png" && fail "overlay not drawn"

"$lecture" picture "$data/plain.jpg" >/dev/null 2>&1; [ $? = 2 ] || fail "missing output accepted"
"$lecture" picture "$data/plain.jpg" "$work/x.png" --form gif >/dev/null 2>&1; [ $? = 2 ] || fail "unknown form accepted"
"$lecture" picture "$work/none.jpg" "$work/x.png" >/dev/null 2>&1; [ $? = 1 ] || fail "missing input not reported"

[ "$failures" = 0 ] && echo "picture: all cases passed"
exit $((failures > 0))
