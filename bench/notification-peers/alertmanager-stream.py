#!/usr/bin/env python3
"""The yardstick of the notification benchmark: Debian's prometheus-alertmanager
delivering a stream of alerts, each its own notification (grouped by every
label, group_wait 0), through one webhook receiver per channel to a local
HTTP receiver of ours. Prints one line:
  delivered=<n> seconds=<s> per_second=<n/s>
  python3 alertmanager-stream.py [alerts] [channels] [time limit in seconds]
"""
import http.server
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

alerts = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
channels = int(sys.argv[2]) if len(sys.argv) > 2 else 10
limit = float(sys.argv[3]) if len(sys.argv) > 3 else 120

delivered = 0
lock = threading.Lock()


class Receiver(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_POST(self):
        global delivered
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        count = len(json.loads(body).get("alerts", []))
        with lock:
            delivered += count
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def config(receiver_port):
    lines = ["route:", "  receiver: c0", "  group_by: ['...']", "  group_wait: 0s", "  group_interval: 1h",
             "  repeat_interval: 24h", "  routes:"]
    for c in range(channels):
        lines += [f"    - matchers: ['channel=\"c{c}\"']", f"      receiver: c{c}"]
    lines.append("receivers:")
    for c in range(channels):
        lines += [f"  - name: c{c}", "    webhook_configs:",
                  f"      - url: http://127.0.0.1:{receiver_port}/c{c}", "        send_resolved: false"]
    return "\n".join(lines) + "\n"


def post(url, batch):
    request = urllib.request.Request(url, data=json.dumps(batch).encode(), headers={"Content-Type": "application/json"})
    urllib.request.urlopen(request).read()


def main():
    root = tempfile.mkdtemp()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", free_port()), Receiver)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with open(os.path.join(root, "alertmanager.yml"), "w") as f:
        f.write(config(server.server_address[1]))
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
        start = time.monotonic()
        batch = []
        for i in range(alerts):
            batch.append({"labels": {"alertname": "NodeDown", "channel": f"c{i % channels}", "id": str(i)},
                          "annotations": {"summary": f"Node {i} down", "description": "body"}})
            if len(batch) == 1000:
                post(base + "/api/v2/alerts", batch)
                batch = []
        if batch:
            post(base + "/api/v2/alerts", batch)
        while delivered < alerts and time.monotonic() - start < limit:
            time.sleep(0.05)
        seconds = time.monotonic() - start
        print(f"delivered={delivered} seconds={seconds:.2f} per_second={delivered / seconds:.0f}", flush=True)
    finally:
        daemon.terminate()
        daemon.wait()
        server.shutdown()
        shutil.rmtree(root, ignore_errors=True)


main()
