#!/usr/bin/env python3
"""Stalled TLS handshakes: rounds of N connections that send their ClientHello and go no further.

Prints the service's RSS before, while each round's connections are held (the service has answered their
hellos and keeps their handshake state) and a few seconds after they closed, so that memory taken by
handshakes can be seen to be given back. Loopback only, bounded in count and time.
Usage: handshakes.py PID PORT [N] [ROUNDS] [SETTLE]   (the service serves HTTPS on 127.0.0.1:PORT)
"""
import select, socket, ssl, sys, time

from process_memory import rss_mb

pid, port = int(sys.argv[1]), int(sys.argv[2])
count = int(sys.argv[3]) if len(sys.argv) > 3 else 600
rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
settle = float(sys.argv[5]) if len(sys.argv) > 5 else 4.0



context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
context.check_hostname = False
context.verify_mode = ssl.CERT_NONE

print(f"idle: RSS {rss_mb(pid):.1f} MB")
for round_number in range(1, rounds + 1):
    held = []
    for _ in range(count):
        raw = socket.create_connection(("127.0.0.1", port), timeout=10)
        tls = context.wrap_socket(raw, do_handshake_on_connect=False)
        tls.setblocking(False)
        try:
            tls.do_handshake()  # sends the ClientHello; the answer is never taken in
        except (ssl.SSLWantReadError, ssl.SSLWantWriteError):
            pass
        held.append(tls)
    # Until the service has answered every hello (bounded): its handshake state then exists.
    deadline = time.monotonic() + 20
    waiting = list(held)
    while waiting and time.monotonic() < deadline:
        readable, _, _ = select.select(waiting, [], [], 1.0)
        answered = set(readable)
        waiting = [s for s in waiting if s not in answered]
    peak = rss_mb(pid)
    for tls in held:
        tls.close()
    time.sleep(settle)
    print(f"round {round_number}: {count} handshakes held: RSS {peak:.1f} MB "
          f"({len(waiting)} unanswered); {settle:.0f} s after they closed: RSS {rss_mb(pid):.1f} MB")
