#!/usr/bin/env python3
"""A fake OpenTelemetry collector of the export tests, on 127.0.0.1 only.

Usage: fake-collector.py MESSAGES [CERT KEY | --count]
MESSAGES is the folder of the OTLP messages compiled for Python. Listens
on a kernel-chosen port, printed as one JSON line {"port": P}, and ends
when its standard input closes. With CERT and KEY the OTLP routes are
served in TLS on a second port, which GET /__tls-port answers, while the
control routes stay on the first. With --count it keeps no request and
only counts the records and points it decoded, which GET /__count answers
(for benchmarks, whose millions of points would not fit a list). Every POST to
/v1/logs or /v1/metrics is decoded as the request message of its path and
kept (path, headers, the message as JSON text in "body"); a body that does
not decode is kept as "<undecodable>". Answers follow the script a test
set, then 200 once it is used up; a 2xx answer carries the service's
response message, with a partial success when the script names rejected
points.
Control routes:
  POST /__script  {"statuses": [..], "rejected": n, "message": text}
  GET  /__records the kept requests as a JSON list"""
import json
import ssl
import sys
import threading
import http.server

sys.path.insert(0, sys.argv[1])
from google.protobuf import json_format  # noqa: E402
from opentelemetry.proto.collector.logs.v1 import logs_service_pb2  # noqa: E402
from opentelemetry.proto.collector.metrics.v1 import metrics_service_pb2  # noqa: E402

SERVICES = {
    "/v1/logs": (logs_service_pb2.ExportLogsServiceRequest, logs_service_pb2.ExportLogsServiceResponse, "rejected_log_records"),
    "/v1/metrics": (metrics_service_pb2.ExportMetricsServiceRequest, metrics_service_pb2.ExportMetricsServiceResponse,
                    "rejected_data_points"),
}
lock = threading.Lock()
records = []
counted = 0
count_only = sys.argv[2:3] == ["--count"]
script = {"statuses": [], "rejected": 0, "message": ""}


def count_items(message):
    if hasattr(message, "resource_metrics"):
        return sum(len(m.gauge.data_points) + len(m.sum.data_points)
                   for r in message.resource_metrics for s in r.scope_metrics for m in s.metrics)
    return sum(len(s.log_records) for r in message.resource_logs for s in r.scope_logs)


def decode(request_type, body):
    message = request_type()
    try:
        message.ParseFromString(body)
    except Exception:
        return "<undecodable>"
    return json_format.MessageToJson(message, preserving_proto_field_name=True, indent=None)


class Collector(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, data=b"", content_type="application/x-protobuf"):
        try:
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        if self.path == "/__count":
            with lock:
                return self.answer(200, str(counted).encode(), "text/plain")
        if self.path == "/__tls-port":
            return self.answer(200, str(tls_port).encode(), "text/plain")
        if self.path == "/__records":
            with lock:
                data = json.dumps(records).encode()
            return self.answer(200, data, "application/json")
        self.answer(404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        if self.path == "/__script":
            with lock:
                script.update(json.loads(body))
            return self.answer(204)
        if self.path not in SERVICES:
            return self.answer(404)
        request_type, response_type, rejected_field = SERVICES[self.path]
        if count_only:
            message = request_type()
            message.ParseFromString(body)
            global counted
            with lock:
                counted += count_items(message)
            return self.answer(200, response_type().SerializeToString())
        with lock:
            records.append({"path": self.path, "query": "", "headers": dict(self.headers.items()),
                            "body": decode(request_type, body)})
            status = script["statuses"].pop(0) if script["statuses"] else 200
            rejected, message = script["rejected"], script["message"]
        if status < 200 or status > 299:
            return self.answer(status, b"collector refused the request", "text/plain")
        response = response_type()
        if rejected:
            setattr(response.partial_success, rejected_field, rejected)
            response.partial_success.error_message = message
        self.answer(status, response.SerializeToString())


servers = [http.server.ThreadingHTTPServer(("127.0.0.1", 0), Collector)]
tls_port = 0
if len(sys.argv) > 3 and not count_only:
    servers.append(http.server.ThreadingHTTPServer(("127.0.0.1", 0), Collector))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    servers[1].socket = context.wrap_socket(servers[1].socket, server_side=True)
    tls_port = servers[1].server_address[1]
for server in servers:
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
print(json.dumps({"port": servers[0].server_address[1]}), flush=True)
sys.stdin.read()
for server in servers:
    server.shutdown()
