"""A server on a free loopback port that accepts connections and never says a word, for the
black-box tests of programs that must not hang on one. Prints its port, then holds every
connection until it is killed."""
import socket

s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1], flush=True)
held = []
while True:
    held.append(s.accept()[0])
