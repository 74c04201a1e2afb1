#!/usr/bin/env python3
"""What a static server of a lecture folder must answer, asked of one or more running servers.

usage: served_checks.py SITE NAME=PORT...

Writes a small live channel and a video under SITE/checks/ (every server named serves SITE), then
asks each server the same things: malformed request heads sent as raw bytes (exactly one answer
each, with the status in the table), the cache headers of each kind of file with conditional and
range requests, and two requests over one kept-alive connection. A server named "nginx" is held to
nginx's column of the table. Prints what differs and exits 1 when anything does.
"""
import http.client
import os
import socket
import sys

site = sys.argv[1]
servers = [(arg.split("=")[0], int(arg.split("=")[1])) for arg in sys.argv[2:]]
checks = os.path.join(site, "checks")
os.makedirs(os.path.join(checks, "live/resource/screen"), exist_ok=True)
files = {
    "live/screen.xml": b'<?xml version="1.0"?>\n<screen fileid="3"><item time="0" url="resource/screen/3.jpg" curl="" type="SCR"/></screen>\n',
    "live/resource/screen/inc3.dat": b"time=0#\r\nurl=resource/screen/3.jpg#\r\ncurl=#\r\ntype=SCR#\r\n",
    "live/resource/screen/3.jpg": b"\xff\xd8 a picture \xff\xd9",
    "lesson.mp4": bytes(range(256)) * 40,
    "a.txt": b"hello\n",
}
for name, data in files.items():
    with open(os.path.join(checks, name), "wb") as f:
        f.write(data)

IMMUTABLE = "public, max-age=31536000, immutable"
failures = []


def check(server, what, ok):
    if not ok:
        failures.append(f"{server}: {what}")


def exchange(port, data):
    """Everything the server sends back for raw bytes, until it closes or is quiet for 2 s."""
    s = socket.create_connection(("127.0.0.1", port), timeout=2)
    s.sendall(data)
    raw = b""
    try:
        while True:
            d = s.recv(65536)
            if not d:
                break
            raw += d
    except (socket.timeout, ConnectionResetError):
        pass
    s.close()
    return raw


def head(target, headers=b""):
    return b"GET " + target + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + b"\r\n"


# name, bytes, our status, nginx's status. nginx looks up a path with an encoded control character
# (and finds nothing); ours refuses it outright.
raw_rows = [
    ("%00 in the path", head(b"/checks/a.txt%00.jpg"), 400, 400),
    ("a raw NUL in the path", head(b"/checks/a.txt\x00.jpg"), 400, 400),
    ("a raw control byte", head(b"/checks/a\x01.txt"), 400, 400),
    ("%0a in the path", head(b"/checks/x%0aGET%20/forged%20200%201"), 400, 404),
    ("a malformed escape", head(b"/checks/a%zz.txt"), 400, 400),
    ("a length that is no number", head(b"/checks/a.txt", b"Content-Length: abc\r\n"), 400, 400),
    ("a negative length", head(b"/checks/a.txt", b"Content-Length: -1\r\n"), 400, 400),
    ("a length past 64 bits", head(b"/checks/a.txt", b"Content-Length: 99999999999999999999999\r\n"), 400, 400),
    ("two lengths", head(b"/checks/a.txt", b"Content-Length: 1\r\nContent-Length: 2\r\n") + b"ab", 400, 400),
    ("a length beside chunks", head(b"/checks/a.txt", b"Content-Length: 1\r\nTransfer-Encoding: chunked\r\n") + b"0\r\n\r\n", 400, 400),
    ("a target that is no path", head(b"checks/a.txt"), 400, 400),
    ("the absolute form", head(b"http://lecture.example/checks/a.txt"), 200, 200),
]

for server, port in servers:
    for name, data, ours, nginx in raw_rows:
        raw = exchange(port, data)
        want = nginx if server == "nginx" else ours
        status = int(raw[9:12]) if raw.startswith(b"HTTP/1.1 ") else 0
        check(server, f"{name}: status {status}, expected {want}", status == want)
        check(server, f"{name}: {raw.count(b'HTTP/1.')} status lines", raw.count(b"HTTP/1.") == 1)
        if want == 200:
            check(server, f"{name}: body", raw.endswith(b"hello\n"))

    # target, status, Cache-Control; files get ETag and Last-Modified, and 304 when asked again.
    for target, status, cache in [
        ("/checks/live/screen.xml", 200, "no-cache"),
        ("/checks/live/resource/screen/inc3.dat", 200, IMMUTABLE),
        ("/checks/live/resource/screen/3.jpg", 200, IMMUTABLE),
        ("/checks/lesson.mp4", 200, "no-cache"),
        ("/checks/live/resource/screen/inc4.dat", 404, "no-store"),
    ]:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        c.request("GET", target)
        r = c.getresponse()
        body = r.read()
        check(server, f"{target}: status {r.status}", r.status == status)
        check(server, f"{target}: Cache-Control {r.getheader('Cache-Control')!r}", r.getheader("Cache-Control") == cache)
        if status != 200:
            continue
        name = target[len("/checks/"):]
        check(server, f"{target}: body", body == files[name])
        etag, modified = r.getheader("ETag"), r.getheader("Last-Modified")
        check(server, f"{target}: ETag {etag!r}, Last-Modified {modified!r}", bool(etag) and bool(modified))
        for condition in [{"If-None-Match": etag or ""}, {"If-Modified-Since": modified or ""}]:
            c.request("GET", target, headers=condition)
            again = c.getresponse()
            again.read()
            check(server, f"{target} {condition}: status {again.status}", again.status == 304)
            check(server, f"{target} {condition}: Cache-Control {again.getheader('Cache-Control')!r}",
                  again.getheader("Cache-Control") == cache)
        c.request("GET", target, headers={"Range": "bytes=2-5"})
        part = c.getresponse()
        check(server, f"{target} bytes=2-5: {part.status}", part.status == 206 and part.read() == files[name][2:6])
        check(server, f"{target} bytes=2-5: Cache-Control", part.getheader("Cache-Control") == cache)
        c.close()

    # Two requests over one connection: the first answer keeps it open and the second uses it.
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    c.request("GET", "/checks/a.txt")
    first = c.getresponse()
    first.read()
    sock = c.sock
    check(server, f"keep-alive: first answer says {first.getheader('Connection')!r}", not first.will_close)
    c.request("GET", "/checks/live/screen.xml")
    second = c.getresponse()
    check(server, "keep-alive: second answer", second.status == 200 and second.read() == files["live/screen.xml"])
    check(server, "keep-alive: a new connection was opened", c.sock is sock)
    c.close()

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("served checks: " + ", ".join(name for name, _ in servers) + " ok")
