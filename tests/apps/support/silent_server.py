"""A server on a free loopback port that accepts connections and never says a word, for the
black-box tests of programs that must not hang on one. Prints its port, then holds every
connection until it is killed. With --endless it answers every request with a body of no stated
length that never ends, as fast as it is read; with --drip the body is announced as a megabyte and
comes a byte every half second, so no idle timeout ever ends the transfer; with --drip DIR the XML
documents of DIR are answered whole and only the rest drips (a live channel whose increments
stall)."""
import os
import socket
import sys
import threading
import time

endless = "--endless" in sys.argv[1:]
drip = "--drip" in sys.argv[1:]
drip_dir = None
if drip and sys.argv.index("--drip") + 1 < len(sys.argv):
    drip_dir = sys.argv[sys.argv.index("--drip") + 1]
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)


def answer_endlessly(c):
    try:
        c.recv(65536)
        c.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n")
        block = b"\0" * (1 << 20)
        while True:
            c.sendall(block)
    except OSError:
        c.close()


def answer_dripping(c):
    try:
        request = c.recv(65536).decode("latin-1")
        name = os.path.basename(request.split(" ")[1].split("?")[0]) if " " in request else ""
        if drip_dir and name.endswith(".xml") and os.path.isfile(os.path.join(drip_dir, name)):
            body = open(os.path.join(drip_dir, name), "rb").read()
            c.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
            c.close()
            return
        c.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 1000000\r\n\r\n")
        while True:
            c.sendall(b" ")
            time.sleep(0.5)
    except OSError:
        c.close()


held = []
while True:
    c = s.accept()[0]
    if endless or drip:
        threading.Thread(target=answer_endlessly if endless else answer_dripping, args=(c,), daemon=True).start()
    else:
        held.append(c)
