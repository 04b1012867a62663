#!/usr/bin/env python3
"""A stand-in for a container engine's HTTP API, for the connector tests.

Usage: docker-engine-peer.py unix|tls API FOLDER
API is the version whose answers it gives ("1.41" or "1.47"). With unix it
listens on FOLDER/engine.sock; with tls on 127.0.0.1 with a certificate for
"localhost" and 127.0.0.1 made with openssl under FOLDER by a local CA, and
asks every client for a certificate of that CA. It prints one JSON line
{"socket", "port", "control", "ca", "cert", "key", "rogueCert", "rogueKey"}
(the rogue pair is self-signed, outside the CA) and ends when its standard
input closes, removing FOLDER. Every request is recorded with its path as sent.
Control routes, plain HTTP on 127.0.0.1 at "control":
  GET  /__records the recorded requests as a JSON list
  POST /__script  accepted and ignored: the answers are fixed"""
import http.server
import json
import os
import shutil
import socketserver
import ssl
import subprocess
import sys
import threading
import urllib.parse

mode, api, folder = sys.argv[1], sys.argv[2], sys.argv[3]
old = api == "1.41"
lock = threading.Lock()
records = []


def containers():
    return [
        {"Id": "c1abc", "Names": ["/web"], "State": "running", "Labels": {"tier": "front", "replicas": 5},
         "NetworkSettings": {"Networks": {"bridge": {"IPAddress": ""}, "app": {"IPAddress": "172.18.0.2"}}}},
        {"Id": "c2def", "Names": ["/batch"], "State": "created" if old else "exited", "Labels": None if old else {},
         "NetworkSettings": {"Networks": {}}},
        {"Names": ["/no-id"], "State": "running"},
    ]


NETWORKS = [{"Id": "n1", "Name": "bridge", "Driver": "bridge", **({} if old else {"Labels": {}})},
            {"Id": "n2", "Name": "app", "Driver": "overlay", "Labels": {"project": "shop"}}]
VOLUMES = [{"Name": "data", "Driver": "local", "Labels": None}, {"Driver": "local"}]


def stats(container):
    if container == "huge":
        most = 2 ** 63 - 1
        return {"cpu_stats": {"cpu_usage": {"total_usage": most}, "system_cpu_usage": 10},
                "precpu_stats": {"cpu_usage": {"total_usage": -1}, "system_cpu_usage": 0},
                "networks": {"eth0": {"rx_bytes": most}, "eth1": {"rx_bytes": most}},
                "blkio_stats": {"io_service_bytes_recursive": [{"op": "read", "value": -most}, {"op": "read", "value": -most}]}}
    if container == "idle":
        return {"cpu_stats": {"cpu_usage": {"total_usage": 500}, "system_cpu_usage": 9000},
                "precpu_stats": {"cpu_usage": {"total_usage": 400}, "system_cpu_usage": 9000}}
    cpu = {"cpu_usage": {"total_usage": 400}, "system_cpu_usage": 10000}
    if not old:
        cpu["online_cpus"] = 4
    answer = {"cpu_stats": cpu, "precpu_stats": {"cpu_usage": {"total_usage": 200}, "system_cpu_usage": 8000},
              "memory_stats": {"usage": 512, "limit": 2048}, "pids_stats": {"current": 7},
              "blkio_stats": {"io_service_bytes_recursive": [
                  {"op": "Read" if old else "read", "value": 4096}, {"op": "Write" if old else "write", "value": 8192},
                  {"op": "Read" if old else "read", "value": 4}, {"op": "Total", "value": 1}]}}
    if not old:
        answer["networks"] = {"eth0": {"rx_bytes": 100, "tx_bytes": 10}, "eth1": {"rx_bytes": 5, "tx_bytes": 1}}
    return answer


def inspect(container):
    if container not in ("c1abc", "c2def"):
        return None
    state = {"c1abc": "running", "c2def": "created" if old else "exited"}[container]
    answer = {"Id": container, "State": {"Status": state}}
    if container == "c2def" and not old:
        answer["RestartCount"] = 3
    return answer


def answer_for(path):
    parts = path.split("/")
    if path == "/version":
        return {"ApiVersion": api, "Version": "20.10.24" if old else "27.1.1"}
    if path == "/containers/json":
        return containers()
    if len(parts) == 4 and parts[1] == "containers" and parts[3] == "json":
        return inspect(parts[2])
    if len(parts) == 4 and parts[1] == "containers" and parts[3] == "stats":
        return stats(parts[2]) if parts[2] in ("c1abc", "c2def", "idle", "huge") else None
    if path == "/networks":
        return NETWORKS
    if len(parts) == 3 and parts[1] == "networks":
        return next((n for n in NETWORKS if parts[2] in (n["Id"], n["Name"])), None)
    if path == "/volumes":
        return {"Volumes": VOLUMES, "Warnings": None if old else []}
    if len(parts) == 3 and parts[1] == "volumes":
        return next((v for v in VOLUMES if v.get("Name") == parts[2]), None)
    return None


class Engine(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def address_string(self):
        return "peer"

    def answer(self, status, document):
        data = json.dumps(document).encode()
        try:
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        with lock:
            records.append({"path": self.path, "headers": dict(self.headers.items())})
        parsed = urllib.parse.urlsplit(self.path)
        if not parsed.path.startswith("/v1.47/"):
            return self.answer(404, {"message": "page not found"})
        document = answer_for(parsed.path[len("/v1.47"):])
        if document is None:
            return self.answer(404, {"message": "No such object"})
        self.answer(200, document)


class Control(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send(self, status, data=b""):
        self.send_response(status)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        with lock:
            data = json.dumps(records).encode()
        self.send(200 if self.path == "/__records" else 404, data)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.send(204)


class UnixEngine(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
    daemon_threads = True


def openssl(*arguments):
    subprocess.run(["openssl", *arguments], check=True, capture_output=True, cwd=folder)


def make_certificates():
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Test Engine CA")
    for name, extension in (("server", "subjectAltName=DNS:localhost,IP:127.0.0.1"), ("client", "extendedKeyUsage=clientAuth")):
        openssl("req", *ec, "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name)
        with open(os.path.join(folder, name + ".ext"), "w") as f:
            f.write(extension + "\n")
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days", "2",
                "-extfile", name + ".ext", "-out", name + ".pem")
    openssl("req", "-x509", *ec, "-keyout", "rogue.key", "-out", "rogue.pem", "-days", "2", "-subj", "/CN=rogue")


os.makedirs(folder, exist_ok=True)
line = {"socket": "", "port": 0}
if mode == "unix":
    socket_path = os.path.join(folder, "engine.sock")
    if os.path.exists(socket_path):
        os.unlink(socket_path)
    engine = UnixEngine(socket_path, Engine)
    line["socket"] = socket_path
else:
    make_certificates()
    engine = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Engine)
    engine.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    context.load_verify_locations(os.path.join(folder, "ca.pem"))
    context.verify_mode = ssl.CERT_REQUIRED
    engine.socket = context.wrap_socket(engine.socket, server_side=True)
    line["port"] = engine.server_address[1]
    for member, name in (("ca", "ca.pem"), ("cert", "client.pem"), ("key", "client.key"), ("rogueCert", "rogue.pem"),
                         ("rogueKey", "rogue.key")):
        line[member] = os.path.join(folder, name)
control = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Control)
control.daemon_threads = True
line["control"] = control.server_address[1]
for server in (engine, control):
    threading.Thread(target=server.serve_forever, daemon=True).start()
print(json.dumps(line), flush=True)
sys.stdin.read()
engine.shutdown()
control.shutdown()
shutil.rmtree(folder, ignore_errors=True)
