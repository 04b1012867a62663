#!/usr/bin/env python3
"""A scripted HTTP peer of the storage driver tests, on 127.0.0.1 only.

Usage: pdsd-http-peer.py [TOKEN]
Listens on a kernel-chosen port, printed as one JSON line {"port": P}, and
ends when its standard input closes. Every POST is kept (path, query,
headers, body) and answered with the next status of the script a test set,
then with 204 once the script is used up. With TOKEN, a POST to
"/api/v2/write" without the header "Authorization: Token TOKEN" is answered
401 whatever the script says, as the version 2 write API does.
Control routes:
  POST /__script  {"statuses": [..], "delay": seconds}  replaces the script;
                  a delay holds each scripted answer that long
  GET  /__records the kept requests as a JSON list"""
import json
import sys
import threading
import time
import http.server
import urllib.parse

token = sys.argv[1] if len(sys.argv) > 1 else None
lock = threading.Lock()
records = []
script = {"statuses": [], "delay": 0}


class Peer(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, data=b""):
        try:
            self.send_response(status)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass  # a client that gave up waiting: a time-out the test asked for

    def do_GET(self):
        if self.path == "/__records":
            with lock:
                data = json.dumps(records).encode()
            return self.answer(200, data)
        self.answer(404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        parsed = urllib.parse.urlsplit(self.path)
        if parsed.path == "/__script":
            with lock:
                script.update(json.loads(body))
            return self.answer(204)
        with lock:
            records.append({"path": parsed.path, "query": parsed.query, "headers": dict(self.headers.items()),
                            "body": body.decode("utf-8", "replace")})
            status = script["statuses"].pop(0) if script["statuses"] else 204
            delay = script["delay"] if status != 204 else 0
        if token is not None and parsed.path == "/api/v2/write" and self.headers.get("Authorization") != "Token " + token:
            return self.answer(401, b'{"code":"unauthorized"}')
        if delay:
            time.sleep(delay)
        self.answer(status, b"" if status == 204 else ('{"status":%d}' % status).encode())


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Peer)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
print(json.dumps({"port": server.server_address[1]}), flush=True)
sys.stdin.read()
server.shutdown()
