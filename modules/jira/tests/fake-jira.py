#!/usr/bin/env python3
# A fake Jira REST interface on 127.0.0.1 for the Jira link's tests: login
# check, project components, issue creation and comments, and the web hook
# caller that reports comments (the server's own echoed back, as Jira does)
# and status changes to the server. Prints its port, then serves until
# killed. Control routes under /_fake/ set answers and read what came in.
import base64
import json
import sys
import threading
import urllib.parse
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOGIN, PASSWORD = sys.argv[1], sys.argv[2]
state = {
    "loginStatus": None,
    "createStatus": 201,
    "createBody": None,
    "components": [],
    "hookUrl": None,
    "requests": [],
    "echoes": [],
    "issues": 0,
    "prefix": "",
}
lock = threading.Lock()


def call_hook(payload):
    request = urllib.request.Request(state["hookUrl"], data=json.dumps(payload).encode(),
                                     headers={"Content-Type": "application/json"}, method="POST")
    try:
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code


def echo_comment(key, text):
    status = call_hook({"webhookEvent": "comment_created", "issue": {"key": key}, "comment": {"body": text}})
    with lock:
        state["echoes"].append(status)


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, document=None, raw=None):
        body = raw if raw is not None else (json.dumps(document).encode() if document is not None else b"")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def authorized(self):
        expected = "Basic " + base64.b64encode(f"{LOGIN}:{PASSWORD}".encode()).decode()
        return self.headers.get("Authorization") == expected

    def record(self, body):
        with lock:
            state["requests"].append({"method": self.command, "path": self.path, "body": body,
                                      "contentType": self.headers.get("Content-Type"),
                                      "userAgent": self.headers.get("User-Agent")})

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length).decode() if length else ""

    def route(self):
        prefix = state["prefix"]
        return self.path[len(prefix):] if prefix and self.path.startswith(prefix) else self.path

    def do_GET(self):
        if self.path == "/_fake/requests":
            with lock:
                return self.answer(200, {"requests": state["requests"], "echoes": state["echoes"]})
        self.record("")
        if not self.authorized():
            return self.answer(401, {"errorMessages": ["unauthorized"]})
        path = self.route()
        if path == "/rest/api/2/myself":
            status = state["loginStatus"] or 200
            return self.answer(status, {"name": LOGIN})
        if path.startswith("/rest/api/2/project/") and path.endswith("/components"):
            return self.answer(200, state["components"])
        self.answer(404, {"errorMessages": ["no such path"]})

    def do_POST(self):
        body = self.read_body()
        if self.path == "/_fake/set":
            with lock:
                state.update(json.loads(body))
            return self.answer(200, {})
        if self.path == "/_fake/hook":
            return self.answer(200, {"status": call_hook(json.loads(body))})
        self.record(body)
        if not self.authorized():
            return self.answer(401, {"errorMessages": ["unauthorized"]})
        path = self.route()
        if path == "/rest/api/2/issue":
            if state["createBody"] is not None:
                return self.answer(state["createStatus"], raw=state["createBody"].encode())
            with lock:
                state["issues"] += 1
                number = state["issues"]
            project = json.loads(body)["fields"]["project"]["key"]
            return self.answer(state["createStatus"], {"id": str(10000 + number), "key": f"{project}-{number}"})
        if path.startswith("/rest/api/2/issue/") and path.endswith("/comment"):
            text = json.loads(body)["body"]
            key = urllib.parse.unquote(path[len("/rest/api/2/issue/"):-len("/comment")])
            self.answer(201, {"id": "1", "body": text})
            if state["hookUrl"]:
                threading.Thread(target=echo_comment, args=(key, text)).start()
            return
        self.answer(404, {"errorMessages": ["no such path"]})


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
