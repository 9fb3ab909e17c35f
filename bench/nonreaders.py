#!/usr/bin/env python3
"""Clients that never read: N connections each ask for a large list and never read the answer.

Prints the service's RSS before, at the peak while the clients hold their answers, and after they have
gone; checks that a fresh /ping still answers meanwhile. Loopback only, bounded in count and time.
Usage: nonreaders.py PID AUTH_HEADER [N] [PATH] [WAIT]   (the service listens on 127.0.0.1:8082)
"""
import socket, sys, time

from process_memory import rss_mb

pid, auth = int(sys.argv[1]), sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
path = sys.argv[4] if len(sys.argv) > 4 else "/pessoafj?Raz%C3%A3o=A*"



def ping():
    s = socket.create_connection(("127.0.0.1", 8082), timeout=10)
    s.sendall(f"GET /ping HTTP/1.1\r\nHost: x\r\n{auth}\r\nConnection: close\r\n\r\n".encode())
    data = b""
    while True:
        chunk = s.recv(4096)
        if not chunk:
            break
        data += chunk
    s.close()
    return data.split(b" ", 2)[1].decode() if data else "none"


before = rss_mb(pid)
print(f"before: RSS {before:.1f} MB")
clients = []
request = f"GET {path} HTTP/1.1\r\nHost: x\r\n{auth}\r\n\r\n".encode()
for _ in range(count):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    s.connect(("127.0.0.1", 8082))
    s.sendall(request)
    clients.append(s)
peak = before
deadline = time.time() + 30
while time.time() < deadline:
    peak = max(peak, rss_mb(pid))
    time.sleep(0.2)
print(f"{count} clients that never read: peak RSS {peak:.1f} MB; /ping meanwhile: {ping()}")
# How many got an answer started (a status line within the first bytes), how many the busy answer.
started = busy = 0
for s in clients:
    s.settimeout(0.5)
    try:
        head = s.recv(64)
    except OSError:
        head = b""
    if head.startswith(b"HTTP/1.1 200"):
        started += 1
    elif head.startswith(b"HTTP/1.1 500"):
        busy += 1
print(f"answers begun: {started} lists, {busy} busy answers, {count - started - busy} none yet")
for s in clients:
    s.close()
time.sleep(3)
after = rss_mb(pid)
print(f"3 s after they left: RSS {after:.1f} MB ({after - before:+.1f} MB from before)")
# Optionally later again: pooled database connections close after their idle time (60 s).
wait = int(sys.argv[5]) if len(sys.argv) > 5 else 0
if wait > 0:
    time.sleep(wait)
    after = rss_mb(pid)
    print(f"{wait + 3} s after they left: RSS {after:.1f} MB ({after - before:+.1f} MB from before)")
