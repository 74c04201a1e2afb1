#!/usr/bin/env bash
# deploy/nginx/lecture.conf in a real nginx on 127.0.0.1, beside lecture serve on the same folder:
# both must give each kind of file of a lecture (the live index, the channel's increments and
# pictures, a video, a 404) the same cache headers, answer conditional and range requests, keep
# connections alive, and answer malformed requests with the statuses of served_checks.py's table.
# nginx runs as the current user with its own prefix, temporary folders and logs in a temporary
# folder, on a free port.
set -euo pipefail
lecture=$1 src=$2
nginx=$(command -v nginx || true)
[ -x "$nginx" ] || nginx=/usr/sbin/nginx
if [ ! -x "$nginx" ]; then
  echo "SKIPPED: nginx is not installed (scripts/setup-deps installs nginx-light)"
  exit 0
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/site" "$tmp/nginx/logs" "$tmp/nginx/temp"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The server block as shipped, with only its address and folder changed.
sed -e "s|^    listen .*;|    listen 127.0.0.1:$port;|" -e "s|^    root .*;|    root $tmp/site;|" \
  "$src/deploy/nginx/lecture.conf" >"$tmp/nginx/lecture.conf"
grep -q "listen 127.0.0.1:$port;" "$tmp/nginx/lecture.conf"
grep -q "root $tmp/site;" "$tmp/nginx/lecture.conf"
user_line=""
[ "$(id -u)" = 0 ] && user_line="user $(id -un) $(id -gn);"  # workers would switch to nobody
temp=$tmp/nginx/temp
cat >"$tmp/nginx/nginx.conf" <<EOF
$user_line
worker_processes 1;
daemon off;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/logs/error.log;
events { worker_connections 256; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log $tmp/nginx/logs/access.log;
  client_body_temp_path $temp/body;
  proxy_temp_path $temp/proxy;
  fastcgi_temp_path $temp/fastcgi;
  uwsgi_temp_path $temp/uwsgi;
  scgi_temp_path $temp/scgi;
  include $tmp/nginx/lecture.conf;
}
EOF
"$nginx" -t -q -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" -e "$tmp/nginx/logs/error.log" ||
  { cat "$tmp/nginx/logs/error.log"; exit 1; }
"$nginx" -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" -e "$tmp/nginx/logs/error.log" &
pids+=($!)
"$lecture" serve "$tmp/site" --port 0 >"$tmp/serve.txt" 2>"$tmp/serve.log" &
pids+=($!)
for _ in $(seq 100); do
  grep -q http "$tmp/serve.txt" 2>/dev/null && python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
  sleep 0.1
done
ours=$(grep -o 'http://127.0.0.1:[0-9]*' "$tmp/serve.txt" | grep -o '[0-9]*$')
[ -n "$ours" ] || { echo "lecture serve did not start"; cat "$tmp/serve.log"; exit 1; }

python3 "$src/tests/apps/support/served_checks.py" "$tmp/site" "lecture=$ours" "nginx=$port" ||
  { echo "--- nginx error log"; cat "$tmp/nginx/logs/error.log"; exit 1; }
echo "serve_nginx: ok"
