"""A server on a free loopback port that accepts connections and never says a word, for the
black-box tests of programs that must not hang on one. Prints its port, then holds every
connection until it is killed. With --drip [DIR] it answers the files DIR holds, and every other
request with the head of a large document and then one byte every half second, so that a
transfer never ends nor times out; with
--endless it answers with a body of no stated length that never ends, as fast as it is read."""
import os
import socket
import sys
import threading
import time

drip = "--drip" in sys.argv[1:]
endless = "--endless" in sys.argv[1:]
served = sys.argv[sys.argv.index("--drip") + 1] if drip and sys.argv[-1] != "--drip" else None
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)


def answer_slowly(c):
    try:
        request = c.recv(65536).decode("latin-1").split(" ")
        name = os.path.join(served, request[1].lstrip("/")) if served and len(request) > 1 else None
        if name and ".." not in request[1] and os.path.isfile(name):
            body = open(name, "rb").read()
            c.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
            c.close()
            return
        c.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 1000000\r\n\r\n<")
        while True:
            time.sleep(0.5)
            c.sendall(b" ")
    except OSError:
        c.close()


def answer_endlessly(c):
    try:
        c.recv(65536)
        c.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n")
        block = b"\0" * (1 << 20)
        while True:
            c.sendall(block)
    except OSError:
        c.close()


held = []
while True:
    c = s.accept()[0]
    if drip or endless:
        threading.Thread(target=answer_endlessly if endless else answer_slowly, args=(c,), daemon=True).start()
    else:
        held.append(c)
