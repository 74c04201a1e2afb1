# Sourced by the black-box tests that fetch from a web server: `lecture serve` on a free loopback
# port, stopped when the test ends.

# site_start LECTURE FOLDER: serves FOLDER; sets site_url (ending in "/") and site_pid.
site_start() {
  local out
  out=$(mktemp)
  "$1" serve "$2" --port 0 >"$out" 2>/dev/null &
  site_pid=$!
  trap 'kill $site_pid 2>/dev/null || true; rm -f '"$out" EXIT
  for _ in $(seq 200); do grep -q http "$out" && break; sleep 0.05; done
  site_url=$(grep -o 'http://[^ ]*' "$out")
  [ -n "$site_url" ] || { echo "lecture serve did not start"; exit 1; }
}
