#!/usr/bin/env bash
# The commands given what a careless or hostile user gives them: special files as outputs, endless
# and oversized inputs, an output that is the input, a courseware identifier that tries to leave
# its folder, a server that never answers, numbers that are no numbers. Every case must end with
# its exit status and message, within its time, in bounded memory, with the files around it as
# they were.
# display: x11 wayland
set -euo pipefail
lecture=$1 src=$2 work=$3/hostile_inputs
rm -rf "$work" && mkdir -p "$work" && cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs a command, killing it after a grace period, and prints "status seconds peak-KiB".
cat > run.py <<'PY'
import os, signal, subprocess, sys, time
limit = float(sys.argv[1])
start = time.monotonic()
child = subprocess.Popen(sys.argv[2:], stdout=open("out.txt", "wb"), stderr=open("err.txt", "wb"),
                         start_new_session=True)
deadline = start + limit + 10
while True:
    pid, status, usage = os.wait4(child.pid, os.WNOHANG)
    if pid:
        break
    if time.monotonic() > deadline:
        os.killpg(child.pid, signal.SIGKILL)
        pid, status, usage = os.wait4(child.pid, 0)
        break
    time.sleep(0.02)
code = os.waitstatus_to_exitcode(status)
print(code, "%.2f" % (time.monotonic() - start), usage.ru_maxrss)
PY

# A server that accepts and never says a word.
python3 "$src/tests/apps/support/silent_server.py" > port.txt &
silent=$!
trap 'kill $silent 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s port.txt ] && break; sleep 0.1; done
port=$(cat port.txt)
[ -n "$port" ] || fail "the silent server did not start"
# And one whose body never ends.
python3 "$src/tests/apps/support/silent_server.py" --endless > endless.txt &
endless_server=$!
trap 'kill $silent $endless_server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s endless.txt ] && break; sleep 0.1; done
endless=$(cat endless.txt)
[ -n "$endless" ] || fail "the endless server did not start"

# And a live channel whose documents come whole but whose increments and media drip a byte every
# half second: no idle timeout ends their fetches.
mkdir dripping dripping_pictures
"$3/lecture_testkit" fill dripping_pictures/a.jpg 320 240 DC1E1E
"$lecture" cast --http dripping --pictures dripping_pictures --frames 3 2> /dev/null
python3 "$src/tests/apps/support/silent_server.py" --drip dripping > dripping.txt &
drip_server=$!
trap 'kill $silent $endless_server $drip_server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s dripping.txt ] && break; sleep 0.1; done
drip=$(cat dripping.txt)
[ -n "$drip" ] || fail "the dripping server did not start"
cat > dripping.xml <<XML
<?xml version="1.0"?>
<living><item room="1" teacher="t" title="lecture" started="0" media="http://127.0.0.1:$drip/live.mkv" kept=""
  screen="http://127.0.0.1:$drip/screen.xml"/></living>
XML
printf 'wait 2000\n' > two_seconds.txt

# Inputs and bystanders.
cp "$src/samples/sample.xml" doc.xml
"$lecture" pack doc.xml c.kcw
truncate -s 1G huge.kcw      # sparse: a gigabyte that costs no disk
mkfifo in.fifo out.fifo      # nobody writes to in.fifo
mkdir folder
ln -s target.kcw link.kcw
ln -s /dev/null null.kcw
# ../ from the user-data folder would be docs/Brannok; the identifier tries further still.
sed 's/id="[0-9]*"/id="..\/..\/..\/escaped"/' doc.xml > evil.xml
"$lecture" pack evil.xml evil.kcw
sums() { find . -path ./docs -prune -o -type f ! -name 'out.txt' ! -name 'err.txt' ! -name 'port.txt' ! -name 'endless.txt' \
  ! -name 'dripping.txt' ! -name '*.png' ! -name '*.sums' ! -name 'target.kcw' ! -name 'got.*' -print0 | sort -z | xargs -0 sha256sum; }
sums > before.sums

file_tools_kib=$((200 * 1024))
viewer_kib=$((600 * 1024))
# The 256 MiB bound of a courseware body, and the program around it (on a display server with its
# web engine up to 200 MiB).
endless_kib=$(((256 + 200) * 1024))
# name | expected status | message (extended regex, standard error) | seconds | KiB | command...
# Seconds count from the program's start, Qt's set-up included: the silent server's case must end
# near its --seconds 2, far below the minute a blocking fetch would take.
cases=(
  "unpack into /dev/null|0||5|$file_tools_kib|unpack c.kcw /dev/null"
  "pack into a link to /dev/null|0||5|$file_tools_kib|pack doc.xml null.kcw"
  "pack into a link|0||5|$file_tools_kib|pack doc.xml link.kcw"
  "pack over its own input|1|over its own input|5|$file_tools_kib|pack doc.xml doc.xml"
  "unpack over its own input|1|over its own input|5|$file_tools_kib|unpack c.kcw c.kcw"
  "pack into a folder|1|folder|5|$file_tools_kib|pack doc.xml folder"
  "unpack an endless device|1|character device, not a file|5|$file_tools_kib|unpack /dev/zero"
  "inspect an endless device|1|character device, not a file|5|$file_tools_kib|inspect /dev/urandom"
  "timeline an endless device|1|character device, not a file|5|$file_tools_kib|timeline /dev/zero"
  "pack an endless device|1|character device, not a file|5|$file_tools_kib|pack /dev/zero out.kcw"
  "picture an endless device|1|character device, not a file|5|$file_tools_kib|picture /dev/zero out.png --form jpg"
  "reassemble an endless device|1|character device, not a file|5|$file_tools_kib|reassemble /dev/zero"
  "inspect a FIFO nobody writes|1|FIFO, not a file|5|$file_tools_kib|inspect in.fifo"
  "unpack a folder|1|folder, not a file|5|$file_tools_kib|unpack folder"
  "unpack an oversized file|1|more than the|5|$file_tools_kib|unpack huge.kcw"
  "inspect an oversized file|1|more than the|5|$file_tools_kib|inspect huge.kcw"
  "timeline an oversized file|1|more than the|5|$file_tools_kib|timeline huge.kcw"
  "pack an oversized file|1|more than the|5|$file_tools_kib|pack huge.kcw out.kcw"
  "picture an oversized file|1|more than the|5|$file_tools_kib|picture huge.kcw out.png --form jpg"
  "inspect text that is no container|1|^lecture inspect: not a courseware container|5|$file_tools_kib|inspect run.py"
  "host script that is a folder|1|folder, not a file|5|$file_tools_kib|host KalvoraPlayer.KalvoraPlayerForm folder"
  "watch a server that never answers|1|Can't get\(HTTP\) LivingBr.xml|4.5|$viewer_kib|watch --config http://127.0.0.1:$port/LivingBr.xml --seconds 2 --screenshot silent.png"
  "watch by script while the channel drips|0||7|$viewer_kib|watch --config dripping.xml --script two_seconds.txt"
  "watch by script, no configuration server|1|the viewing could not start|5|$viewer_kib|watch --config http://127.0.0.1:1/LivingBr.xml --script two_seconds.txt"
  "play an endless courseware body|1|body larger than|30|$endless_kib|play http://127.0.0.1:$endless/c.kcw --seconds 20"
  "watch for nan seconds|2|--seconds needs a number of seconds|5|$viewer_kib|watch --config c.xml --seconds nan"
  "watch for inf seconds|2|--seconds needs a number of seconds|5|$viewer_kib|watch --config c.xml --seconds inf"
  "watch for 1e10 seconds|2|--seconds needs a number of seconds|5|$viewer_kib|watch --config c.xml --seconds 1e10"
  "watch in mode nan|2|--mode needs a whole number|5|$viewer_kib|watch --config c.xml --mode nan"
  "timeline until inf|2|--until needs a whole number|5|$file_tools_kib|timeline c.kcw --until inf"
  "timeline seek to a negative time|2|seek= needs a whole number|5|$file_tools_kib|timeline c.kcw --at 5:seek=-1"
  "inspect at 1e10|2|--at needs a whole number|5|$file_tools_kib|inspect c.kcw --at 1e10"
  "receive for nan seconds|2|--seconds needs a number of seconds|5|$file_tools_kib|receive 239.1.2.3:5000 --seconds nan"
  "receive on port 70000|2|port must be 1..65535|5|$file_tools_kib|receive 239.1.2.3:70000"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name want message seconds kib command <<<"$row"
  # shellcheck disable=SC2086
  read -r status took peak < <(python3 run.py "$seconds" "$lecture" $command)
  [ "$status" = "$want" ] || { cat err.txt >&2; fail "$name: exit $status, expected $want"; }
  if [ -n "$message" ]; then
    grep -Eq -- "$message" err.txt || { cat err.txt >&2; fail "$name: no message matching '$message'"; }
  fi
  python3 -c "import sys; sys.exit(float('$took') > float('$seconds'))" || fail "$name: took $took s, more than $seconds"
  [ "$peak" -le "$kib" ] || fail "$name: $peak KiB at peak, more than $kib"
  echo "ok: $name (exit $status, $took s, $((peak / 1024)) MiB)"
done

# The special files are what they were and the links are still links; the link's file was made.
[ -c /dev/null ] || fail "/dev/null is no longer a device"
[ -L null.kcw ] && [ -L link.kcw ] || fail "a link was replaced"
"$lecture" unpack target.kcw | cmp - doc.xml || fail "the file behind the link holds no container of doc.xml"
# The window kept painting while the start waited on the silent server: the screenshot was taken.
[ -s silent.png ] || fail "no screenshot while waiting on the silent server"
# A FIFO as output: its reader gets the container.
cat out.fifo > got.kcw &
reader=$!
"$lecture" pack doc.xml out.fifo
wait $reader
[ -p out.fifo ] || fail "the FIFO was replaced"
"$lecture" unpack got.kcw | cmp - doc.xml || fail "the FIFO's reader got no container of doc.xml"

sums > after.sums
diff -u before.sums after.sums || fail "files around the commands changed"

# A courseware identifier that tries to leave the user-data folder: the player keeps the user data
# inside it, under a digest name.
export LECTURE_REGISTRY=$work/registry.reg LECTURE_DOCUMENTS_DIR=$work/docs/inner
"$lecture" register > /dev/null
printf 'CourseWare = "%s"\nClose()\n' "$work/evil.kcw" > open.txt
"$lecture" host KalvoraPlayer.KalvoraPlayerForm open.txt > host.txt 2>&1 || { cat host.txt >&2; fail "opening evil.kcw"; }
# The file, and the lock file its save takes beside it.
inside=$(find docs -type f | sort | tr '\n' ' ')
[[ "$inside" =~ ^docs/inner/Brannok/Kalvora/(sha256-[0-9a-f]{64})\.xml\ docs/inner/Brannok/Kalvora/(sha256-[0-9a-f]{64})\.xml\.lock\ $ ]] &&
  [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] || fail "user data went to: $inside"
[ -z "$(find "$work" -name 'escaped*')" ] || fail "user data escaped its folder"

# cast --http: links named like its outputs are replaced by the outputs, never written through; a
# picture larger than a viewer shows gets one line of warning.
kit=$work/../lecture_testkit
mkdir -p castpics castout/resource/screen
"$kit" fill castpics/wide.jpg 16400 8 DC1E1E
printf 'keep' > bystander.txt
ln -s "$work/bystander.txt" castout/screen.xml
ln -s "$work/bystander.txt" castout/resource/screen/inc0.dat
"$lecture" cast --http castout --pictures castpics --frames 1 2> cast.txt || { cat cast.txt >&2; fail "cast into links"; }
[ "$(cat bystander.txt)" = keep ] || fail "cast wrote through a link"
# The index is rewritten as a file of its own; the planted increment only moves the numbering on.
[ -f castout/screen.xml ] && [ ! -L castout/screen.xml ] || fail "cast left its index a link"
[ "$(grep -c 'wide.jpg is 16400x8, larger than a viewer shows' cast.txt)" = 1 ] ||
  { cat cast.txt >&2; fail "no one line on the picture no viewer shows"; }
mkdir -p castout2 elsewhere && ln -s "$work/elsewhere" castout2/resource
python3 run.py 5 "$lecture" cast --http castout2 --pictures castpics --frames 1 > /dev/null
grep -q 'is a link, not a folder' err.txt || { cat err.txt >&2; fail "cast into a linked folder"; }
[ -z "$(ls -A elsewhere)" ] || fail "cast wrote into a linked folder"

# A play killed with -9 leaves its hidden container beside the document; the next play there
# removes it (and its own at its end), while a container another play still holds stays.
mkdir killed && cp doc.xml killed/doc.xml
"$lecture" play killed/doc.xml --seconds 60 > /dev/null 2>&1 &
victim=$!
for _ in $(seq 300); do compgen -G 'killed/.lecture-*.kcw' > /dev/null && break; sleep 0.1; done
left=$(compgen -G 'killed/.lecture-*.kcw') || fail "play made no container beside its document"
kill -9 $victim && wait $victim 2>/dev/null || true
[ -e "$left" ] || fail "the killed play's container is already gone"
"$lecture" play killed/doc.xml --seconds 1 > play.txt 2>&1 || { cat play.txt >&2; fail "the play after the kill"; }
[ -z "$(compgen -G 'killed/.lecture-*.kcw')" ] || fail "left behind: $(ls -A killed)"

# An on-demand index fetched over HTTP that names a local file as a page: not opened, one line says
# why.
mkdir served
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<index>'
  echo '  <item caption="Local" n="" time="0" location="file:///etc/hostname" m="" type="URL"/>'
  echo '</index>'
} > served/index.xml
# shellcheck source=support/site.sh
. "$src/tests/apps/support/site.sh"
site_start "$lecture" served
trap 'kill $silent $endless_server $drip_server $site_pid 2>/dev/null || true' EXIT
media=$(realpath "$work/../../../test-media")
"$lecture" watch --media "$media/green.mkv" --index "${site_url}index.xml" --seconds 3 > ondemand.txt 2>&1 ||
  { cat ondemand.txt >&2; fail "watching the served index"; }
[ "$(grep -c 'not opening "file:///etc/hostname"' ondemand.txt)" = 1 ] ||
  { cat ondemand.txt >&2; fail "the served index's local page: no one line why it is not opened"; }
echo "hostile inputs: all good"
