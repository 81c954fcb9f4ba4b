#!/usr/bin/env python3
"""Hostile and broken clients against a running pomelade-rankd (make bench-rankd).

  hold.py connections PORT PID   10,000 idle and 200 slow connections (a header line every 3 s)
                                 held open while a client reads 1,000 boards, each on a fresh
                                 connection; the service's memory before, during and after
  hold.py headers PORT PID       1 MB of headers in small lines: the answer, and the memory after
  hold.py stalled PORT           while the database is stopped: a board, a post, /healthz
  hold.py resumed PORT           after it resumed: how long until /healthz and posts are back
Everything goes to the loopback address and stops by itself.
"""
import socket
import sys
import threading
import time

BOARD = b'{"RankID":5}'
POST = b'{"UserID":"bench-stall","Username":"Stall","Score":1,"Country":"English"}'


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def request(port, method, path, body=b"", timeout=10.0):
    """One request on a fresh connection: (status, seconds)."""
    start = time.perf_counter()
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    head = (f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json;charset=utf-8\r\n"
            f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode()
    s.sendall(head + body)
    data = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        pass
    s.close()
    status = int(data.split(b" ", 2)[1]) if data.startswith(b"HTTP/1.1 ") else 0
    return status, time.perf_counter() - start


def reads(port, count):
    times = []
    for _ in range(count):
        status, seconds = request(port, "POST", "/tavrin-waterrank-user02", BOARD)
        if status != 200:
            raise SystemExit(f"a board read was answered {status}")
        times.append(seconds * 1000)
    times.sort()
    return times[-1], times[int(len(times) * 0.99) - 1], times[len(times) // 2]


def connections(port, pid):
    reads(port, 1000)  # the level of a service that has answered: every event thread has its memory
    before = rss_mb(pid)
    idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(10000)]
    slow = []
    for _ in range(200):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"POST /tavrin-waterrank-user02 HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        slow.append(s)
    stop = threading.Event()

    def drip():
        n = 0
        while not stop.wait(3.0):
            n += 1
            for s in slow:
                try:
                    s.sendall(f"X-Drip-{n}: 1\r\n".encode())
                except OSError:
                    pass  # closed by the header time-out, as it should be

    dripper = threading.Thread(target=drip)
    dripper.start()
    time.sleep(0.5)
    worst, p99, median = reads(port, 1000)
    during = rss_mb(pid)
    stop.set()
    dripper.join()
    for s in idle + slow:
        s.close()
    time.sleep(1.0)
    worst_after, p99_after, _ = reads(port, 1000)
    after = rss_mb(pid)
    print(f"10,000 idle + 200 slow connections: 1,000 board reads, each on a fresh connection: "
          f"worst {worst:.1f} ms, p99 {p99:.2f} ms, median {median:.2f} ms; "
          f"memory {before:.0f} MB before, {during:.0f} MB with them, {after:.0f} MB after; "
          f"after they closed: worst {worst_after:.1f} ms, p99 {p99_after:.2f} ms")


def headers(port, pid):
    before = rss_mb(pid)
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall(b"GET /livez HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    sent = 0
    line = b"X-Filler: " + b"a" * 54 + b"\r\n"
    try:
        while sent < (1 << 20):
            s.sendall(line * 64)
            sent += len(line) * 64
    except OSError:
        pass  # refused part-way: what we want
    answer = b""
    closed = False
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                closed = True
                break
            answer += chunk
    except (socket.timeout, ConnectionResetError):
        closed = True
    s.close()
    time.sleep(0.5)
    status = answer.split(b"\r\n", 1)[0].decode(errors="replace")
    print(f"1 MB of headers in 66-byte lines: '{status}', connection {'closed' if closed else 'left open'}; "
          f"memory {before:.0f} MB before, {rss_mb(pid):.0f} MB after")


def stalled(port):
    time.sleep(0.5)  # the database is stopped meanwhile
    results = {}

    def post():
        results["post"] = request(port, "POST", "/tavrin-waterrank-user02", POST, timeout=30)

    poster = threading.Thread(target=post)
    poster.start()
    start = time.perf_counter()
    while True:
        status, _ = request(port, "GET", "/healthz")
        if status == 503 or time.perf_counter() - start > 10:
            break
        time.sleep(0.02)
    health = time.perf_counter() - start
    _, board = request(port, "POST", "/tavrin-waterrank-user02", BOARD)
    poster.join()
    status, seconds = results["post"]
    print(f"PostgreSQL stopped: a board from memory in {board * 1000:.1f} ms; a post answered {status} "
          f"after {seconds * 1000:.0f} ms; /healthz 503 after {health * 1000:.0f} ms")


def resumed(port):
    start = time.perf_counter()
    health = post = None
    while time.perf_counter() - start < 10 and (health is None or post is None):
        if health is None and request(port, "GET", "/healthz")[0] == 200:
            health = time.perf_counter() - start
        if post is None and request(port, "POST", "/tavrin-waterrank-user02", POST)[0] == 200:
            post = time.perf_counter() - start
        time.sleep(0.02)
    show = lambda t: "not within 10 s" if t is None else f"{t * 1000:.0f} ms"
    print(f"PostgreSQL resumed: /healthz 200 after {show(health)}, posts 200 after {show(post)}")


if __name__ == "__main__":
    mode, port = sys.argv[1], int(sys.argv[2])
    if mode == "connections":
        connections(port, int(sys.argv[3]))
    elif mode == "headers":
        headers(port, int(sys.argv[3]))
    elif mode == "stalled":
        stalled(port)
    elif mode == "resumed":
        resumed(port)
