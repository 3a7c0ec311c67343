# SPDX-License-Identifier: MIT
"""A report receiver on 127.0.0.1 that takes one upload slowly, so that a test can act while the
upload runs: it reads the request's body 16 KiB at a time with a pause after each (about
256 KiB/s), answers 200 with "thanks", and leaves a file in FLAGS when the request's head has
come ("started") and once it has answered ("answered").

    slow_receiver.py PORT FLAGS"""
import os
import re
import socket
import sys
import time

CHUNK = 16 * 1024
PAUSE_SECONDS = 0.0625


def flag(folder, name):
    with open(os.path.join(folder, name), "w"):
        pass


def main():
    port, flags = int(sys.argv[1]), sys.argv[2]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    # A small window, so that the sender waits on this reader rather than filling buffers.
    server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, CHUNK)
    server.bind(("127.0.0.1", port))
    server.listen(1)
    print("listening on", port, flush=True)
    connection, _ = server.accept()
    with connection:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = connection.recv(4096)
            if not chunk:
                sys.exit("the request ended in its head")
            data += chunk
        head, body = data.split(b"\r\n\r\n", 1)
        length = re.search(rb"(?im)^content-length:\s*(\d+)", head)
        if length is None:
            sys.exit("no Content-Length: %r" % head)
        flag(flags, "started")
        received = len(body)
        while received < int(length.group(1)):
            chunk = connection.recv(CHUNK)
            if not chunk:
                sys.exit("the request ended after %d bytes of its body" % received)
            received += len(chunk)
            time.sleep(PAUSE_SECONDS)
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                           b"Content-Length: 6\r\nConnection: close\r\n\r\nthanks")
        flag(flags, "answered")


if __name__ == "__main__":
    main()
