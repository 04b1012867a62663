#!/usr/bin/env python3
# A stand-in for an Oxidized service over TLS on 127.0.0.1, for the module's
# tests: it pulls its node list from the server's route (as Oxidized reads
# its node source) at start and on "reload.json", and answers from a script
# file that the test rewrites between requests:
#   {"nodes": {"<name>": {... members added to the node's entry}},
#    "configs": {"<path after node/fetch/>": "text"},
#    "versions": {"<node_full>": [{"oid": ..., "time": ...}]},
#    "views": {"<oid>": "text"},
#    "errors": {"<path with query>": status}}
# Every request is appended to the request log as "GET <path with query>"
# with " auth=<Authorization header>" when one came.
import argparse
import os
import json
import ssl
import threading
import time
import urllib.parse
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--cert", required=True)
parser.add_argument("--key", required=True)
parser.add_argument("--port-file", required=True)
parser.add_argument("--script", required=True)
parser.add_argument("--log", required=True)
parser.add_argument("--source", required=True, help="URL of the server's node route")
parser.add_argument("--token", required=True, help="bearer token for the node route")
args = parser.parse_args()

lock = threading.Lock()
pulled = []


def pull_nodes():
    request = urllib.request.Request(args.source, headers={"Authorization": "Bearer " + args.token})
    with urllib.request.urlopen(request, timeout=30) as answer:
        nodes = json.load(answer)
    with lock:
        pulled[:] = nodes


def script():
    try:
        with open(args.script) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *_):
        pass

    def answer(self, status, body, content_type):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        line = "GET " + self.path
        auth = self.headers.get("Authorization")
        if auth:
            line += " auth=" + auth
        with lock, open(args.log, "a") as log:
            log.write(line + "\n")
        plan = script()
        path = self.path.lstrip("/")
        if path in plan.get("errors", {}):
            return self.answer(plan["errors"][path], "refused", "text/plain")
        parsed = urllib.parse.urlsplit(path)
        query = urllib.parse.parse_qs(parsed.query)
        if parsed.path == "nodes.json":
            with lock:
                nodes = [dict(node, **plan.get("nodes", {}).get(node["name"], {})) for node in pulled]
            return self.answer(200, json.dumps(nodes), "application/json")
        if parsed.path == "reload.json":
            try:
                pull_nodes()
            except OSError as error:
                return self.answer(500, str(error), "text/plain")
            return self.answer(200, json.dumps({"result": "reloaded"}), "application/json")
        if parsed.path.startswith("node/next/"):
            return self.answer(200, "ok", "text/plain")
        if parsed.path.startswith("node/fetch/"):
            config = plan.get("configs", {}).get(urllib.parse.unquote(parsed.path[len("node/fetch/"):]))
            return self.answer(200, config, "text/plain") if config is not None else self.answer(404, "", "text/plain")
        if parsed.path == "node/version.json":
            versions = plan.get("versions", {}).get(query.get("node_full", [""])[0], [])
            return self.answer(200, json.dumps(versions), "application/json")
        if parsed.path == "node/version/view.text":
            view = plan.get("views", {}).get(query.get("oid", [""])[0])
            return self.answer(200, view, "text/plain") if view is not None else self.answer(404, "", "text/plain")
        return self.answer(404, "", "text/plain")


def leave_with_parent(parent):
    # A test that crashed leaves no stand-in behind.
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


threading.Thread(target=leave_with_parent, args=(os.getppid(),), daemon=True).start()
server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(args.cert, args.key)
server.socket = context.wrap_socket(server.socket, server_side=True)
try:
    pull_nodes()  # the route may not be there yet: Oxidized then starts with no nodes
except OSError:
    pass
with open(args.port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))

os.rename(args.port_file + ".tmp", args.port_file)
server.serve_forever()
