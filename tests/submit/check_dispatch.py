#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the dispatch program against a raw-socket server on 127.0.0.1 and checks both requests
byte for byte against a body built here from the form, independently of the C++ encoder, then
reads the body back with Python's email package as a second, independent multipart parser.

check_dispatch.py PLATFORM BOUNDARY1 BOUNDARY2 PROGRAM [RUNNER...]
PLATFORM is the name in the user agent; BOUNDARYn the 16 hex digits of the n-th boundary that
the platform's unseeded rand() gives; RUNNER the command that runs PROGRAM (Wine), if any."""

import datetime
import email.parser
import email.policy
import os
import socket
import subprocess
import sys
import tempfile
import threading

FIELDS = [  # ascending key order, as the body holds them
    ("comments_", "user@example.com\nIt crashed on save \u00e9 \u65e5\u672c"),
    ("os", "Windows 10"),
    ("prod", "Demo"),
    ("ver", "1.0.0.101"),
]
REPORT = b"MDMP\x00\x01\xff\r\n--not-a-boundary\r\n\x1a" * 300
REPLY = b"stored"


def expected_body(boundary):
    delimiter = b"--" + boundary
    body = b""
    for name, value in FIELDS:
        body += delimiter + b'\r\nContent-Disposition: form-data; name="' + name.encode() + b'"\r\n\r\n'
        body += value.encode("utf-8") + b"\r\n"
    body += delimiter + b'\r\nContent-Disposition: form-data; name="upload_file_minidump"; filename="report.dmp"\r\n'
    body += b"Content-Type: application/octet-stream\r\n\r\n" + REPORT + b"\r\n"
    return body + delimiter + b"--\r\n"


def serve(listener, requests):
    """Answers each connection with a 200 that sets a cookie, after reading the whole request."""
    listener.settimeout(60)
    for _ in range(2):
        connection, _ = listener.accept()
        with connection:
            connection.settimeout(60)
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                data += chunk
            head, _, body = data.partition(b"\r\n\r\n")
            length = 0
            for line in head.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value)
            while len(body) < length:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                body += chunk
            requests.append((head.decode("latin-1"), body))
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nSet-Cookie: session=1; Path=/\r\n"
                               b"Connection: close\r\n\r\n%s" % (len(REPLY), REPLY))


def header_lines(head, name):
    return [line for line in head.split("\r\n")[1:] if line.split(":", 1)[0].strip().lower() == name.lower()]


def check_request(head, body, port, platform, boundary, failures):
    def expect(condition, what):
        if not condition:
            failures.append(what)

    lines = head.split("\r\n")
    expect(lines[0] == "POST /upload.php HTTP/1.1", "request line: " + lines[0])
    expect(header_lines(head, "Host") == ["Host: 127.0.0.1:%d" % port], "Host: %s" % header_lines(head, "Host"))
    agent = header_lines(head, "User-Agent")
    expect(agent == ["User-Agent: CrashReporter/1.0 (%s)" % platform], "User-Agent: %s" % agent)
    expect(not header_lines(head, "Cookie"), "a cookie was sent")
    expect(not header_lines(head, "Expect"), "the client waits for 100 Continue")
    content_type = "Content-Type: multipart/form-data; boundary=---------------------------" + boundary
    expect(header_lines(head, "Content-Type") == [content_type], "Content-Type: %s" % header_lines(head, "Content-Type"))
    expect(header_lines(head, "Content-Length") == ["Content-Length: %d" % len(body)], "Content-Length")
    expected = expected_body(b"---------------------------" + boundary.encode())
    expect(body == expected, "the body differs from the form's encoding (%d bytes, %d expected)" % (len(body), len(expected)))

    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: multipart/form-data; boundary=---------------------------" + boundary.encode() + b"\r\n\r\n" + body)
    parts = {part.get_param("name", header="content-disposition"): part for part in message.iter_parts()}
    expect(sorted(parts) == sorted([name for name, _ in FIELDS] + ["upload_file_minidump"]), "fields: %s" % sorted(parts))
    for name, value in FIELDS:
        if name in parts:
            expect(parts[name].get_payload(decode=True).decode("utf-8") == value, "field %s" % name)
    report = parts.get("upload_file_minidump")
    if report is not None:
        expect(report.get_filename() == "report.dmp", "file name %s" % report.get_filename())
        expect(report.get_content_type() == "application/octet-stream", "file type")
        expect(report.get_payload(decode=True) == REPORT, "file bytes")


def main():
    platform, first, second, program = sys.argv[1:5]
    runner = sys.argv[5:]
    listener = socket.create_server(("127.0.0.1", 0))
    port = listener.getsockname()[1]
    requests = []
    server = threading.Thread(target=serve, args=(listener, requests), daemon=True)
    server.start()
    days = [datetime.datetime.now(datetime.timezone.utc)]
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "report.dmp"), "wb") as report:
            report.write(REPORT)
        run = subprocess.run(runner + [program, "http://127.0.0.1:%d/upload.php" % port, "report.dmp", "checkpoint"],
                             cwd=work, capture_output=True, timeout=60)
        with open(os.path.join(work, "checkpoint"), "rb") as tally:
            checkpoint = tally.read()
    days.append(datetime.datetime.now(datetime.timezone.utc))
    server.join(5)
    failures = []
    if run.returncode != 0 or run.stdout.splitlines()[:2] != [b"2 stored"] * 2:
        failures.append("the program did not send twice: exit %d, %r %r" % (run.returncode, run.stdout, run.stderr))
    if len(requests) != 2:
        failures.append("%d requests arrived, 2 expected" % len(requests))
    for (head, body), boundary in zip(requests, [first, second]):
        check_request(head, body, port, platform, boundary, failures)
    # Windows text mode ends lines with CR LF; the run may straddle midnight UTC.
    line_end = b"\r\n" if platform == "Windows" else b"\n"
    tallies = [line_end.join([b"GBP1", day.strftime("%Y%m%d").encode(), b"2", b""]) for day in days]
    if checkpoint not in tallies:
        failures.append("checkpoint %r, expected %r" % (checkpoint, tallies[0]))
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("both requests are the form's encoding, byte for byte")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
