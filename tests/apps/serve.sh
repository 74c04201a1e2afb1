#!/usr/bin/env bash
# lecture serve: files and ranges as a browser or a media engine asks for them, every way out of the
# folder refused, malformed requests, cache headers by file kind and keep-alive (the checks that
# serve_nginx.sh also puts to nginx), one escaped log line per request, a clean stop on SIGTERM, and
# the usual refusals of wrong arguments.
set -euo pipefail
lecture=$1 work=$3/serve
rm -rf "$work" && mkdir -p "$work/site/media" "$work/outside"
work=$(cd "$work" && pwd)
echo "the secret" >"$work/secret.txt"
echo "also secret" >"$work/outside/other.txt"
printf '<p>lesson</p>' >"$work/site/index.html"
python3 -c "import sys; open(sys.argv[1], 'wb').write(bytes(range(256)) * 1000)" "$work/site/media/lesson.mp4"
ln -s ../secret.txt "$work/site/leak.txt"
ln -s "$work/outside" "$work/site/elsewhere"
ln -s index.html "$work/site/home.html"

"$lecture" serve "$work/site" --port 0 >"$work/out.txt" 2>"$work/log.txt" &
pid=$!
for _ in $(seq 100); do grep -q http "$work/out.txt" && break; sleep 0.05; done
url=$(grep -o 'http://[^ ]*' "$work/out.txt")
case $url in http://127.0.0.1:*/) ;; *) echo "serve printed '$url', expected a loopback address"; exit 1 ;; esac
port=${url#http://127.0.0.1:}
port=${port%/}

python3 - "$port" "$work" <<'PY'
import http.client, sys
port, work = int(sys.argv[1]), sys.argv[2]
video = open(work + "/site/media/lesson.mp4", "rb").read()

def get(target, method="GET", headers={}):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    c.request(method, target, headers=headers)   # the target goes out exactly as written
    r = c.getresponse()
    body = r.read()
    c.close()
    return r.status, {k.lower(): v for k, v in r.getheaders()}, body

failures = []
def check(what, ok):
    if not ok:
        failures.append(what)

# target, status, content type, body
for target, status, ctype, body in [
    ("/", 200, "text/html; charset=utf-8", b"<p>lesson</p>"),
    ("/home.html", 200, "text/html; charset=utf-8", b"<p>lesson</p>"),
    ("/media/lesson.mp4", 200, "video/mp4", video),
    ("/media/none.mp4", 404, None, None),
]:
    s, h, b = get(target)
    check(f"{target}: status {s}", s == status)
    check(f"{target}: type {h.get('content-type')}", ctype is None or h.get("content-type") == ctype)
    check(f"{target}: body", body is None or b == body)

# A media engine seeking in the video.
for rng, status, first, last in [("bytes=1000-1999", 206, 1000, 1999), ("bytes=255000-", 206, 255000, 255999),
                                 ("bytes=-16", 206, 255984, 255999)]:
    s, h, b = get("/media/lesson.mp4", headers={"Range": rng})
    check(f"{rng}: status {s}", s == status)
    check(f"{rng}: content-range {h.get('content-range')}", h.get("content-range") == f"bytes {first}-{last}/256000")
    check(f"{rng}: body", b == video[first:last + 1])
s, h, b = get("/media/lesson.mp4", headers={"Range": "bytes=256000-"})
check(f"past the end: {s} {h.get('content-range')}", s == 416 and h.get("content-range") == "bytes */256000")
s, h, b = get("/media/lesson.mp4", method="HEAD")
check(f"HEAD: {s} {h.get('content-length')} {len(b)}", s == 200 and h.get("content-length") == "256000" and b == b"")

# Every way out: plain, encoded in several ways, and symbolic links leading out.
for target in ["/../secret.txt", "/media/../../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt",
               "/media/..%2f..%2fsecret.txt", "/leak.txt", "/elsewhere/other.txt", "/elsewhere/"]:
    s, h, b = get(target)
    check(f"{target}: answered {s}", s == 403)
    check(f"{target}: leaked", b"secret" not in b)

if failures:
    print("\n".join(failures))
    sys.exit(1)
PY

python3 "$2/tests/apps/support/served_checks.py" "$work/site" "lecture=$port"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || { echo "serve ended with $status on SIGTERM"; exit 1; }
grep -q "^GET /media/lesson.mp4 206 1000$" "$work/log.txt" || { echo "no request log:"; cat "$work/log.txt"; exit 1; }
grep -q "^GET /leak.txt 403" "$work/log.txt"
grep -q "stopped" "$work/log.txt"
# A %0a in a path forges no line, and no control byte reaches the log.
grep -q '^GET /checks/x%0aGET%20/forged%20200%201 400 ' "$work/log.txt" || { echo "no line for the %0a path:"; cat "$work/log.txt"; exit 1; }
! grep -q '^GET /forged' "$work/log.txt" || { echo "a forged log line"; exit 1; }
! LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n' <"$work/log.txt") || { echo "a control byte in the log"; exit 1; }

# Wrong usage is 2; what cannot be done is 1 with a message.
for bad in "" "--port 1" "$work/site --port 70000" "$work/site --port x" "$work/site extra" "$work/site --what"; do
  status=0
  # shellcheck disable=SC2086
  "$lecture" serve $bad >/dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || { echo "serve $bad: exit $status, expected 2"; exit 1; }
done
status=0
"$lecture" serve "$work/none" 2>"$work/err.txt" || status=$?
[ "$status" = 1 ] && grep -q "is not a folder" "$work/err.txt"
status=0
"$lecture" serve "$work/site" --bind localhost 2>"$work/err.txt" || status=$?
[ "$status" = 1 ] && grep -q "not an IPv4 or IPv6 address" "$work/err.txt"
# A port that is taken is said so.
"$lecture" serve "$work/site" --port 0 >"$work/first.txt" 2>/dev/null &
first=$!
for _ in $(seq 100); do grep -q http "$work/first.txt" && break; sleep 0.05; done
taken=$(grep -o ':[0-9]*/' "$work/first.txt" | tr -d ':/')
status=0
"$lecture" serve "$work/site" --port "$taken" 2>"$work/err.txt" || status=$?
kill -TERM "$first"
wait "$first"
[ "$status" = 1 ] && grep -q "cannot listen on 127.0.0.1:$taken: Address already in use" "$work/err.txt"
echo "serve: ok"
