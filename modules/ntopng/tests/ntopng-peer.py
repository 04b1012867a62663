#!/usr/bin/env python3
"""A stand-in for the traffic analyser's REST API (version 2), on 127.0.0.1.

Usage: ntopng-peer.py TOKEN
Prints {"port": P, "control": P} once it listens and ends when its standard
input closes. A request without "Authorization: Token TOKEN" is answered
401. Every other request is recorded (path with its query as sent, method,
headers, body) and answered from the data below: backend information,
interfaces with their networks, interface counters and tables, pages of
active hosts, host details, live flows and the alias push.
Control routes:
  POST /__script {"answers": {PATH: {"status": S, "body": B}}, "hosts": N,
                  "delay": SECONDS}
                 answers replace the built-in ones for a path (B as JSON,
                 or raw text when it is a string); hosts sets the number of
                 active hosts of every interface; delay holds each data
                 answer; an empty object brings the defaults back
  GET  /__records the recorded requests as a JSON list"""
import http.server
import json
import sys
import threading
import time
import urllib.parse

token = sys.argv[1]
lock = threading.Lock()
records = []
DEFAULTS = {"answers": {}, "hosts": 3, "delay": 0}
script = dict(DEFAULTS)


def envelope(rsp, rc=0):
    return {"rc": rc, "rc_str": "OK" if rc == 0 else "FAILED", "rsp": rsp}


def host(ifid, n):
    return {"ip": "10.%d.0.%d" % (ifid, n), "vlan": 0 if n % 2 else "0", "mac": "02:00:00:00:%02x:%02x" % (ifid, n),
            "name": "host-%d" % n, "is_localhost": n == 1, "is_multicast": "false", "is_broadcast": 0,
            "is_blacklisted": "true" if n == 2 else False, "first_seen": 1000 + n, "last_seen": 2000 + n,
            "bytes": {"sent": n * 10, "rcvd": n * 20}, "num_flows": {"total": n}}


def active_hosts(query, count):
    ifid = query.get("ifid", ["0"])[0]
    ifid = int(ifid) if ifid.isdigit() else 0
    per_page = int(query["perPage"][0])
    page = int(query["currentPage"][0])
    data = [host(ifid, n) for n in range(1 + (page - 1) * per_page, 1 + min(count, page * per_page))]
    return envelope({"data": data, "perPage": per_page, "currentPage": page, "totalRows": count})


def host_detail(query):
    return envelope({
        "ip": query["host"][0].split("@")[0],
        "packets.recvd": 55, "packets.sent": 66, "total_alerts": 2.9,
        "tcpPacketStats.sent": {"retransmissions": 3}, "tcpPacketStats.rcvd": {"retransmissions": 4},
        "ndpi": {"HTTP": {"bytes.sent": 100, "bytes.rcvd": 200, "packets.sent": 3, "packets.rcvd": 4, "num_flows": 5, "breed": "Safe"},
                 "DNS": {"bytes.sent": "0x10", "bytes.rcvd": 1.5, "packets.sent": 1, "packets.rcvd": 1, "num_flows": 1},
                 "junk": 7}})


def live_flows(query):
    criterion = query["aggregation_criteria"][0]
    me = query["host"][0].split("@")[0]
    return envelope({"data": [
        {criterion: {"ip": me, "vlan_id": 0, "label": "myself"}, "bytes_sent": 1, "bytes_rcvd": 1, "num_flows": 1},
        {criterion: {"ip": "192.0.2.%d" % (7 if criterion == "client" else 8), "vlan_id": 3,
                     **({"label": "peer-" + criterion} if criterion == "client" else {})},
         "bytes_sent": 11, "bytes_rcvd": 22, "flows": 4 if criterion == "server" else None,
         **({"num_flows": "2"} if criterion == "client" else {})},
        {criterion: "not a peer"}]})


def builtin(path, query, body):
    if path == "/lua/rest/v2/get/ntopng/about.lua":
        return envelope({"product": "ntopng Community", "version": "6.2.240101", "release": "stable"})
    if path == "/lua/rest/v2/get/ntopng/interfaces.lua":
        return envelope([{"ifid": "0", "ifname": "eth0", "is_packet_interface": True},
                         {"ifid": 2, "name": "Mirror", "ifname": "mirror0", "is_pcap_interface": "TRUE"},
                         {"ifid": 5, "is_zmq_interface": 1}, {"name": "without id"}])
    if path == "/lua/rest/v2/get/network/networks.lua":
        return envelope([{"id": "10.0.0.0/24"}, {"id": "fd00::/64"}, {"name": "no id"}] if query["ifid"] == ["0"] else [])
    if path == "/lua/rest/v2/get/interface/data.lua":
        return envelope({"throughput": {"download": {"bps": 1234.5}, "upload": {"bps": 10}}, "packets_download": 100,
                         "packets_upload": 50, "bytes_download": 2000, "bytes_upload": "3000", "num_hosts": 3, "num_flows": 9,
                         "drops": False, "tcpPacketStats": {"retransmissions": 7}, "uptime_sec": 3600 + int(query["ifid"][0])})
    if path == "/lua/rest/v2/get/interface/l7/data.lua":
        return envelope([{"application": {"name": "TLS"}, "bytes": {"sent": 5, "rcvd": 6}, "packets": {"total": 7}, "tot_num_flows": 2,
                          "breed": "Safe"}, {"application": "QUIC", "bytes": {"sent": "9"}}])
    if path == "/lua/rest/v2/get/interface/top/hosts.lua":
        return envelope([{"label": "alpha", "value": 900}, {"name": "beta", "value": 1.5, "bytes": 800}])
    if path == "/lua/rest/v2/get/interface/dscp/stats.lua":
        return envelope([{"label": "AF41", "value": "0x20"}])
    if path == "/lua/rest/v2/get/host/active.lua":
        return active_hosts(query, script["hosts"])
    if path == "/lua/rest/v2/get/host/data.lua":
        return host_detail(query)
    if path == "/lua/rest/v2/get/flow/aggregated_live_flows.lua":
        return live_flows(query)
    if path == "/lua/rest/v2/set/host/alias.lua":
        request = json.loads(body or b"{}")
        if "host" not in request:
            return envelope(None, -2)
        return envelope(None, -1 if request["custom_name"].startswith("refused") else 0)
    return None


class Peer(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, data=b"", kind="application/json"):
        try:
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def handle_request(self, body):
        parsed = urllib.parse.urlsplit(self.path)
        if parsed.path == "/__records":
            with lock:
                return self.answer(200, json.dumps(records).encode())
        if parsed.path == "/__script":
            with lock:
                script.clear()
                script.update(DEFAULTS)
                script.update(json.loads(body))
            return self.answer(204)
        with lock:
            records.append({"path": self.path, "method": self.command, "headers": dict(self.headers.items()),
                            "body": body.decode("utf-8", "replace")})
            answer = script["answers"].get(parsed.path)
            delay = script["delay"]
        if delay:
            time.sleep(delay)
        if self.headers.get("Authorization") != "Token " + token:
            return self.answer(401, b"<html>login required</html>", "text/html")
        if answer is not None:
            content = answer.get("body", "")
            data = content.encode() if isinstance(content, str) else json.dumps(content).encode()
            return self.answer(answer.get("status", 200), data)
        result = builtin(parsed.path, urllib.parse.parse_qs(parsed.query), body)
        if result is None:
            return self.answer(404, b"<html>not found</html>", "text/html")
        self.answer(200, json.dumps(result).encode())

    def do_GET(self):
        self.handle_request(b"")

    def do_POST(self):
        self.handle_request(self.rfile.read(int(self.headers.get("Content-Length", 0))))


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Peer)
server.daemon_threads = True
threading.Thread(target=server.serve_forever, daemon=True).start()
port = server.server_address[1]
print(json.dumps({"port": port, "control": port}), flush=True)
sys.stdin.read()
server.shutdown()
