#!/usr/bin/env python3
# HTTPS stand-in for the three weather services, on one port of 127.0.0.1.
# Arguments: certificate file, key file. Prints the port it bound.
# Every path answers what the test last put there with a POST to
# /control/answer ({"path", "status", "body", "headers", "delay"}); a GET
# of /control/requests gives the requests seen so far (path, query and
# the If-Modified-Since header). A request carrying If-Modified-Since equal
# to the answer's Last-Modified gets 304 with the answer's headers.
import json
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

answers = {}
requests = []
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        answer = json.loads(self.rfile.read(length))
        with lock:
            answers[answer["path"]] = answer
        self.reply(204)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/control/requests":
            with lock:
                body = json.dumps(requests).encode()
            self.reply(200, body, {"Content-Type": "application/json"})
            return
        condition = self.headers.get("If-Modified-Since")
        with lock:
            requests.append({"path": url.path, "query": url.query, "ifModifiedSince": condition,
                             "userAgent": self.headers.get("User-Agent")})
            answer = answers.get(url.path)
        if answer is None:
            self.reply(404)
            return
        if answer.get("delay"):
            time.sleep(answer["delay"])
        headers = answer.get("headers", {})
        if condition is not None and condition == headers.get("Last-Modified"):
            self.reply(304, b"", headers)
            return
        body = answer.get("body", "")
        if not isinstance(body, str):
            body = json.dumps(body)
        self.reply(answer.get("status", 200), body.encode(), dict(headers, **{"Content-Type": "application/json"}))


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
