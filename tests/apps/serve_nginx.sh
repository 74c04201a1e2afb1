#!/usr/bin/env bash
# deploy/nginx/lecture.conf in a real nginx on 127.0.0.1, beside lecture serve on the same folder:
# both must give each kind of file of a lecture (the live index, the channel's increments and
# pictures, a video, a 404) the same cache headers, answer conditional and range requests, keep
# connections alive, and answer malformed requests with the statuses of served_checks.py's table.
# nginx runs as the current user with its own prefix, temporary folders and logs in a temporary
# folder, on a free port.
set -euo pipefail
lecture=$1 src=$2
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/site"
# shellcheck source=support/nginx.sh
. "$src/tests/apps/support/nginx.sh"
if ! nginx_start "$src" "$tmp/site" "$tmp/nginx"; then
  echo "SKIPPED: nginx is not installed (scripts/setup-deps installs nginx-light)"
  exit 0
fi
pids+=("$nginx_pid")
port=$nginx_port
"$lecture" serve "$tmp/site" --port 0 >"$tmp/serve.txt" 2>"$tmp/serve.log" &
pids+=($!)
for _ in $(seq 100); do grep -q http "$tmp/serve.txt" 2>/dev/null && break; sleep 0.1; done
ours=$(grep -o 'http://127.0.0.1:[0-9]*' "$tmp/serve.txt" | grep -o '[0-9]*$')
[ -n "$ours" ] || { echo "lecture serve did not start"; cat "$tmp/serve.log"; exit 1; }

python3 "$src/tests/apps/support/served_checks.py" "$tmp/site" "lecture=$ours" "nginx=$port" ||
  { echo "--- nginx error log"; cat "$tmp/nginx/logs/error.log"; exit 1; }
echo "serve_nginx: ok"
