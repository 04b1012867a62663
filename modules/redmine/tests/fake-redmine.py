#!/usr/bin/env python3
# A fake Redmine JSON REST interface on 127.0.0.1 for the Redmine link's
# tests: "users/current.json", issue creation and the issue list by
# identifier, each admitting only the API key given on the command line.
# Prints its port, then serves until killed. Control routes under /_fake/
# set answers, close issues and read what came in.
import json
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

API_KEY = sys.argv[1]
state = {"createStatus": 201, "createBody": None, "listBody": None, "closed": [], "requests": [], "issues": 0, "prefix": ""}
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, document=None, raw=None):
        body = raw.encode() if raw is not None else json.dumps(document if document is not None else {}).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def parts(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        if state["prefix"] and path.startswith(state["prefix"]):
            path = path[len(state["prefix"]):]
        return path, urllib.parse.parse_qs(url.query)

    def record(self, body):
        with lock:
            state["requests"].append({"method": self.command, "path": self.path, "body": body,
                                      "contentType": self.headers.get("Content-Type"), "accept": self.headers.get("Accept")})

    def admitted(self, query):
        return query.get("key") == [API_KEY]

    def do_GET(self):
        if self.path == "/_fake/requests":
            with lock:
                return self.answer(200, {"requests": state["requests"]})
        self.record("")
        path, query = self.parts()
        if not self.admitted(query):
            return self.answer(401)
        if path == "/users/current.json":
            return self.answer(200, {"user": {"id": 1, "login": "orvane"}})
        if path == "/issues.json":
            if state["listBody"] is not None:
                return self.answer(200, raw=state["listBody"])
            ids = [int(i) for i in query.get("issue_id", ["0"])[0].split(",") if i.isdigit()]
            issues = [{"id": i, "status": {"id": 5 if i in state["closed"] else 1, "is_closed": i in state["closed"]}}
                      for i in ids if 0 < i <= state["issues"]]
            return self.answer(200, {"issues": issues, "total_count": len(issues)})
        self.answer(404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else ""
        if self.path == "/_fake/set":
            with lock:
                state.update(json.loads(body))
            return self.answer(200)
        self.record(body)
        path, query = self.parts()
        if not self.admitted(query):
            return self.answer(401)
        if path == "/issues.json":
            if state["createBody"] is not None:
                return self.answer(state["createStatus"], raw=state["createBody"])
            with lock:
                state["issues"] += 1
                number = state["issues"]
            return self.answer(state["createStatus"], {"issue": {"id": number, "subject": json.loads(body)["issue"]["subject"]}})
        self.answer(404)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
