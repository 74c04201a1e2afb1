#!/usr/bin/env bash
# lecture watch: wrong arguments are refused; a live broadcast whose screen comes over multicast is
# shown and captured inside a private network namespace (skipped where not permitted).
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 work=$3/watch
rm -rf "$work" && mkdir -p "$work"

. "$src/tests/apps/support/usage.sh"
expect_usage_errors "$lecture" watch "" "--config a.xml --media m" "--media m" "--config a.xml --seconds x" \
  "--config a.xml --screenshot s.png"

. "$src/tests/apps/support/broadcast.sh"
if ! broadcast_permitted; then
  echo "watch: broadcast skipped (private network namespaces are not permitted here)"
  exit 0
fi

broadcast_prepare "$src" "$work"
cat >"$work/run.sh" <<'SH'
"$1" watch --config "$2/LivingBr.xml" --mode 1 --seconds 3 --screenshot "$2/watch.png"
SH
broadcast_run "$work" 6 "$work/run.sh" "$lecture" "$work"
[ -s "$work/watch.png" ] || { echo "no screenshot"; exit 1; }
echo "watch: screenshot $work/watch.png"
