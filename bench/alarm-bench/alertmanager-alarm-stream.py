#!/usr/bin/env python3
"""The yardstick of the alarm benchmark: Debian's prometheus-alertmanager
taking the same stream of firing alerts as the alarm manager, the alarm key
as a label, so each alert updates one of <keys> active alerts. Alerts go in
batches of 500 from a few posting threads, paced to the offered rate (0: as
fast as it takes them), for the given seconds. Prints one line:
  updates=<n> seconds=<s> per_second=<n/s> active=<alerts it holds>
  python3 alertmanager-alarm-stream.py [keys] [seconds] [rate]
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

keys = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
rate = float(sys.argv[3]) if len(sys.argv) > 3 else 0
BATCH = 500
POSTERS = 4

CONFIG = """route:
  receiver: none
  group_by: ['key']
  group_wait: 1h
  group_interval: 1h
  repeat_interval: 24h
receivers:
  - name: none
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def post(url, body):
    request = urllib.request.Request(url, data=body, headers={"Content-Type": "application/json"})
    urllib.request.urlopen(request).read()


def poster(url, first, start, deadline, counts, slot):
    sent = 0
    i = first
    while time.monotonic() < deadline:
        if rate > 0:
            due = start + sent * POSTERS / rate
            if due > deadline:
                break
            time.sleep(max(due - time.monotonic(), 0))
        batch = []
        for _ in range(BATCH):
            key = f"key-{i % keys}"
            batch.append({"labels": {"alertname": "BenchAlarm", "key": key},
                          "annotations": {"summary": f"Alarm {key} repeated", "sequence": str(i)}})
            i += 1
        post(url, json.dumps(batch).encode())
        sent += len(batch)
    counts[slot] = sent


def main():
    root = tempfile.mkdtemp()
    with open(os.path.join(root, "alertmanager.yml"), "w") as f:
        f.write(CONFIG)
    port = free_port()
    daemon = subprocess.Popen(["prometheus-alertmanager", "--config.file=" + os.path.join(root, "alertmanager.yml"),
                               "--storage.path=" + root, f"--web.listen-address=127.0.0.1:{port}",
                               "--cluster.listen-address=", "--log.level=error"])
    try:
        base = f"http://127.0.0.1:{port}"
        for _ in range(100):
            try:
                urllib.request.urlopen(base + "/-/ready").read()
                break
            except OSError:
                time.sleep(0.1)
        counts = [0] * POSTERS
        start = time.monotonic()
        deadline = start + seconds
        threads = [threading.Thread(target=poster, args=(base + "/api/v2/alerts", n * 7919, start, deadline, counts, n))
                   for n in range(POSTERS)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        elapsed = time.monotonic() - start
        active = len(json.loads(urllib.request.urlopen(base + "/api/v2/alerts").read()))
        total = sum(counts)
        print(f"updates={total} seconds={elapsed:.2f} per_second={total / elapsed:.0f} active={active}", flush=True)
    finally:
        daemon.terminate()
        daemon.wait()
        shutil.rmtree(root, ignore_errors=True)


main()
