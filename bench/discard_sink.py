#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""An HTTP sink on 127.0.0.1 that reads each request body to its end and throws it away, then
answers 200 "ok". Unlike nginx's request buffering it holds no body, so a 1 GiB upload costs the
sink no memory and the time is the sender's. Prints its port, then one line per request on
stderr: the body's length and whether all of it came.

    discard_sink.py
"""
import socket
import sys

piece = memoryview(bytearray(4 << 20))


def read_head(connection):
    head = b""
    while b"\r\n\r\n" not in head:
        more = connection.recv(65536)
        if not more:
            return None, b""
        head += more
    end = head.index(b"\r\n\r\n") + 4
    return head[:end].decode("latin-1"), head[end:]


def serve(connection):
    head, early = read_head(connection)
    if head is None:
        return
    fields = {}
    for line in head.split("\r\n")[1:]:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    if fields.get("expect", "").lower() == "100-continue":
        connection.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
    length = int(fields.get("content-length", "0"))
    got = len(early)
    while got < length:
        count = connection.recv_into(piece, min(len(piece), length - got))
        if count == 0:
            break
        got += count
    print(f"{length} {'whole' if got == length else 'short'}", file=sys.stderr, flush=True)
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nok\n")


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        with connection:
            serve(connection)


if __name__ == "__main__":
    main()
