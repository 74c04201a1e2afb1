# Sourced by the black-box tests that serve through a real nginx: deploy/nginx/lecture.conf as
# shipped, with only its address and folder changed, in an nginx that runs as the current user with
# its own prefix, temporary folders and logs, on a free loopback port.

# nginx_start SRC SITE DIR: serves SITE, with nginx's files under DIR; sets nginx_port, nginx_pid
# and nginx_logs (access.log, error.log). Returns 1 when nginx is not installed; the caller kills
# nginx_pid when it ends.
nginx_start() {
  local src=$1 site=$2 dir=$3 nginx user_line=""
  nginx=$(command -v nginx || true)
  [ -x "$nginx" ] || nginx=/usr/sbin/nginx
  [ -x "$nginx" ] || return 1
  mkdir -p "$dir/logs" "$dir/temp"
  nginx_logs=$dir/logs
  nginx_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  sed -e "s|^    listen .*;|    listen 127.0.0.1:$nginx_port;|" -e "s|^    root .*;|    root $site;|" \
    "$src/deploy/nginx/lecture.conf" >"$dir/lecture.conf"
  grep -q "listen 127.0.0.1:$nginx_port;" "$dir/lecture.conf"
  grep -q "root $site;" "$dir/lecture.conf"
  [ "$(id -u)" = 0 ] && user_line="user $(id -un) $(id -gn);"  # workers would switch to nobody
  cat >"$dir/nginx.conf" <<CONF
$user_line
worker_processes 1;
daemon off;
pid $dir/nginx.pid;
error_log $dir/logs/error.log;
events { worker_connections 256; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log $dir/logs/access.log;
  client_body_temp_path $dir/temp/body;
  proxy_temp_path $dir/temp/proxy;
  fastcgi_temp_path $dir/temp/fastcgi;
  uwsgi_temp_path $dir/temp/uwsgi;
  scgi_temp_path $dir/temp/scgi;
  include $dir/lecture.conf;
}
CONF
  "$nginx" -t -q -p "$dir" -c "$dir/nginx.conf" -e "$dir/logs/error.log" || { cat "$dir/logs/error.log"; exit 1; }
  "$nginx" -p "$dir" -c "$dir/nginx.conf" -e "$dir/logs/error.log" &
  nginx_pid=$!
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $nginx_port), 1)" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nginx did not start"
  cat "$dir/logs/error.log"
  exit 1
}
