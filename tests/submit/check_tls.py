#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the dispatch program against an HTTPS server on 127.0.0.1 whose certificate no
authority signed: the client must refuse it (failure kind "tls") before any request goes out.
This is how the tests see that nothing relaxes the certificate checks of the platform's client.

check_tls.py PROGRAM [RUNNER...]"""

import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading


def serve(listener, context, requests):
    listener.settimeout(60)
    for _ in range(2):
        try:
            connection, _ = listener.accept()
        except OSError:
            return
        with connection:
            try:
                with context.wrap_socket(connection, server_side=True) as tls:
                    tls.settimeout(30)
                    requests.append(tls.recv(65536))
            except (ssl.SSLError, OSError):
                pass  # the client gave up the handshake, as it must


def main():
    program = sys.argv[1]
    runner = sys.argv[2:]
    with tempfile.TemporaryDirectory() as work:
        key, cert = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        listener = socket.create_server(("127.0.0.1", 0))
        port = listener.getsockname()[1]
        requests = []
        server = threading.Thread(target=serve, args=(listener, context, requests), daemon=True)
        server.start()
        with open(os.path.join(work, "report.dmp"), "wb") as report:
            report.write(b"MDMP")
        run = subprocess.run(runner + [program, "https://127.0.0.1:%d/upload.php" % port, "report.dmp",
                                       "checkpoint"], cwd=work, capture_output=True, timeout=120)
        listener.close()
        server.join(5)
    failures = []
    if [line.split(b":")[0] for line in run.stdout.splitlines()[:2]] != [b"0 tls"] * 2:
        failures.append("expected two TLS failures: exit %d, %r %r" % (run.returncode, run.stdout, run.stderr))
    if any(requests):
        failures.append("a request went out over the unverified connection: %r" % requests)
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print("the self-signed certificate was refused, and nothing was sent:")
        print(run.stdout.decode("utf-8", "replace").splitlines()[0])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
