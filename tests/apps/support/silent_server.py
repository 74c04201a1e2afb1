"""A server on a free loopback port that accepts connections and never says a word, for the
black-box tests of programs that must not hang on one. Prints its port, then holds every
connection until it is killed. With --endless it answers every request with a body of no stated
length that never ends, as fast as it is read."""
import socket
import sys
import threading

endless = "--endless" in sys.argv[1:]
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


held = []
while True:
    c = s.accept()[0]
    if endless:
        threading.Thread(target=answer_endlessly, args=(c,), daemon=True).start()
    else:
        held.append(c)
