"""A caching proxy in front of a lecture server that never asks again about what it cached once.

Usage: stale_proxy.py UPSTREAM_PORT PORT_FILE

Listens on a free loopback port (written to PORT_FILE), passes every GET to the server on
UPSTREAM_PORT, and keeps the first answer of each address whose path ends in "screen.xml" for good,
as a cache that ignores the channel's "no-cache" would: the live index it hands out grows stale
while the cast goes on. Addresses are told apart with their query, as caches do."""
import http.server
import sys
import urllib.error
import urllib.request

upstream = int(sys.argv[1])
kept = {}


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        sys.stderr.write("%s %s\n" % (self.path, args[1] if len(args) > 1 else ""))

    def do_GET(self):
        stale = self.path.split("?")[0].endswith("screen.xml")
        if stale and self.path in kept:
            status, body = kept[self.path]
        else:
            try:
                with urllib.request.urlopen("http://127.0.0.1:%d%s" % (upstream, self.path), timeout=10) as r:
                    status, body = r.status, r.read()
            except urllib.error.HTTPError as e:
                status, body = e.code, e.read()
            except OSError:
                status, body = 502, b""
            if stale and status == 200:
                kept[self.path] = (status, body)
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os

os.replace(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
