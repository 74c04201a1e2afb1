# Run by cast_nginx_*fps.sh: lecture cast --http of numbered pictures at RATE frames a second
# through a real nginx with the repository's configuration, watched for 60 s by lecture watch,
# which saves its window every second. Each screenshot's number is compared with the newest frame
# the cast had written when it was taken (the write times of the increments against the
# screenshot's birth time), and how far behind it was each second is printed with the worst. The
# viewer must be within 2 frames of the newest in 55 of the 60 seconds and never more than a third
# of a second's frames behind: a machine that runs other tests beside this one now and then holds
# the cast or the viewer back for a moment (a frame written late, a screenshot taken late). The
# viewer's requests to nginx per second, answered and 404, are printed from nginx's access log.
# Usage: bash cast_rate.sh RATE LECTURE SRC BUILD
set -euo pipefail
rate=$1 lecture=$2 src=$3 kit=$4/lecture_testkit work=$4/cast_nginx_${1}fps
seconds=60
most=$((rate / 3 > 2 ? rate / 3 : 2))
rm -rf "$work" && mkdir -p "$work/pictures" "$work/site/live"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export LECTURE_REGISTRY=$work/registry.reg
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
# shellcheck source=nginx.sh
. "$src/tests/apps/support/nginx.sh"
if ! nginx_start "$src" "$work/site" "$work/nginx"; then
  echo "SKIPPED: nginx is not installed (scripts/setup-deps installs nginx-light)"
  exit 0
fi
pids+=("$nginx_pid")
url=http://127.0.0.1:$nginx_port/

frames=$((rate * (seconds + 60)))
"$kit" numbers "$work/pictures" "$frames"
cat >"$work/site/LivingBr.xml" <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="none.wmv" kept=""
  screen="${url}live/screen.xml"/></living>
XML
# Every increment stays, so that its write time can be looked up afterwards.
"$lecture" cast --http "$work/site/live" --pictures "$work/pictures" --fps "$rate" --frames "$frames" \
  --keep "$frames" 2>"$work/cast.txt" &
cast=$!
pids+=("$cast")
for _ in $(seq 600); do [ -e "$work/site/live/resource/screen/inc2.dat" ] && break; sleep 0.1; done

{
  # The screen alone: the first numbered picture's band is there.
  echo 'ui wait PanelScreenCenter colour 255 0 255 0.005'
  for i in $(seq -w 1 $seconds); do
    echo "ui grab PanelScreenCenter \"$work/shot-$i.png\""
    echo "wait 1000"
  done
} >"$work/shots.txt"
: >"$work/nginx/logs/access.log"
"$lecture" watch --config "${url}LivingBr.xml" --mode 1 --script "$work/shots.txt" \
  >"$work/watch.out" 2>"$work/watch.err" || { cat "$work/watch.out" "$work/watch.err"; exit 1; }
kill "$cast" 2>/dev/null || true

# The increments in order of writing: the first of the run is frame 0, picture 0.
stat -c '%.9Y %n' "$work/site/live/resource/screen/"inc*.dat |
  sed -n 's|^\([0-9.]*\) .*/inc\([0-9]*\)\.dat$|\1 \2|p' | sort -k2,2n >"$work/written.txt"
for shot in "$work"/shot-*.png; do
  born=$(stat -c '%.9W' "$shot")
  [ "${born%%.*}" != 0 ] || born=$(stat -c '%.9Y' "$shot")
  echo "$born $("$kit" number "$shot") $(basename "$shot")"
done >"$work/shown.txt"
python3 - "$work/written.txt" "$work/shown.txt" "$rate" "$most" <<'PY'
import sys
written = [line.split() for line in open(sys.argv[1])]
first = int(written[0][1])
times = [(float(t), int(n) - first) for t, n in written]
rate = int(sys.argv[3])
behinds = []
for line in open(sys.argv[2]):
    born, number, name = line.split()
    newest = max((frame for t, frame in times if t <= float(born)), default=-1)
    if number == "none":
        print(f"{name}: no numbered picture")
        behinds.append(10**6)
        continue
    behinds.append(newest - int(number))
print(f"frames behind the newest written, each second at {rate} frames/s:", " ".join(map(str, behinds)))
worst = max(behinds)
within2 = sum(b <= 2 for b in behinds)
print(f"at most {worst} frames behind; within 2 frames in {within2} of {len(behinds)} seconds")
sys.exit(0 if worst <= int(sys.argv[4]) and within2 >= len(behinds) - 5 else 1)
PY
# One viewer's requests to nginx per second while it watched: answered (200, 304) and 404.
awk '{ split($4, t, ":"); second = t[2] ":" t[3] ":" t[4]; if ($9 == 404) miss[second]++; else if ($9 < 400) ok[second]++; seen[second] = 1 }
  END { n = 0; for (s in seen) { n++; a += ok[s]; m += miss[s] }
        if (n > 2) printf "viewer requests per second over %d s: %.1f answered, %.1f 404\n", n, a / n, m / n }' \
  "$work/nginx/logs/access.log"
echo "cast_nginx_${rate}fps: ok"
