#!/usr/bin/env python3
"""Stand-ins for the wireless controllers of the bridge tests, on 127.0.0.1:
one HTTPS server (certificate and key given as arguments) that answers the
Aruba REST interface under /aruba, the HFCL API under /hfcl and the UniFi
site API under /unifi, and one plain HTTP server with the Ruckus bridge
process's documents. Prints {"tls": port, "plain": port} once both listen,
and stops when its standard input closes.

The test steers it through POST /control (a JSON object merged into the
settings below: answers, statuses, delays, expired sessions) and reads what
it was asked through GET /records; POST /reset restores the start."""
import copy
import json
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ARUBA_SUMMARY = """Clients
-------
MAC                Name      IP Address    ESSID     Access Point
---                ----      ----------    -----     ------------
aa:00:00:00:00:01  laptop-1  10.1.0.101    Corp      ap-lobby
aa:00:00:00:00:03  phone-3   10.1.0.103    Guest     ap-hall

Networks
--------
Profile Name  ESSID  Clients  Status   Type
------------  -----  -------  ------   ----
corp          Corp   2        Enabled  employee
guest         Guest  1        Enabled  guest
corp-copy     Corp   0        Disabled employee

Access Points
-------------
MAC                IP Address  Name      Mode
---                ----------  ----      ----
6c:f3:7f:00:00:01  10.1.0.11   ap-lobby  access
6c:f3:7f:00:00:02  10.1.0.12   ap-hall   access
Restricted Management Access Subnets
"""

# Columns 0 name, 1 address, 5 model, 9 serial, 10/11 radio0, 14/15 radio1,
# 18 radio2.
ARUBA_APS = """Access Points
-------------
Name      IP Address  Mode    Spectrum  Clients  Type  IPv6  Mesh  Zone  Serial  Radio0  Power0  Util0  Noise0  Radio1  Power1  Util1  Noise1  Radio2
----      ----------  ----    --------  -------  ----  ----  ----  ----  ------  ------  ------  -----  ------  ------  ------  -----  ------
ap-lobby  10.1.0.11*  access  disable   2        515   na    na    none  CN001   36E     18.0    5      -95     6       12      3      -90     none
ap-hall   10.1.0.12   access  disable   1        505   na    na    none  CN002   149     21      2      -96     none    0       0      0       none
"""

ARUBA_CLIENTS = """Client List
-----------
Name      IP Address  MAC Address        OS      ESSID  Access Point  Channel  Type  Role      IPv6  Signal
----      ----------  -----------        --      -----  ------------  -------  ----  ----      ----  ------
laptop-1  10.1.0.101  aa:00:00:00:00:01  Win     Corp   ap-lobby      36E      AC    employee  --    45(good)
laptop-2  10.1.0.102  aa:00:00:00:00:02  Linux   Corp   ap-lobby      6        GN    employee  --    30(fair)
phone-3   10.1.0.103  aa:00:00:00:00:03  iOS     Guest  unknown-ap    100      AC    guest     --    20(poor)
Number of Clients   :3
"""

HFCL_DEVICES = [
    {"ap_mac": "00:1b:00:00:00:01", "deviceIP": "10.2.0.11", "ap_name": "lobby", "ap_model": "ion4",
     "serial_no": "HFCLSERIAL12345A", "is_connected": 1},
    {"ap_mac": "00:1b:00:00:00:02", "deviceIP": "10.2.0.12", "ap_name": "", "ap_model": "ion4",
     "serial_no": "HFCLSERIAL12345B", "is_connected": "0"},
    {"ap_mac": "00:1b:00:00:00:03", "deviceIP": "10.2.0.13", "ap_name": "roof", "ap_model": "ion8",
     "serial_no": "HFCL-ROOF", "is_connected": None},
]

UNIFI_DEVICES = [
    {"type": "uap", "mac": "f0:9f:c2:00:00:01", "ip": "10.3.0.11", "name": "office", "model": "U6-Lite",
     "serial": "U6001", "state": 1,
     "radio_table": [{"name": "wifi0", "radio": "ng", "channel": 6}, {"name": "wifi1", "radio": "na", "channel": 44}],
     "vap_table": [{"bssid": "f0:9f:c2:00:10:01", "essid": "Staff", "radio_name": "wifi0", "channel": 6, "tx_power": 17},
                   {"bssid": "f0:9f:c2:00:10:02", "essid": "Staff", "radio_name": "wifi1", "tx_power": 20},
                   {"bssid": "00:00:00:00:00:00", "essid": "Ignored", "radio_name": "wifi1"}]},
    {"type": "uap", "mac": "f0:9f:c2:00:00:02", "config_network": {"ip": "10.3.0.12"}, "state": "0",
     "vap_table": [{"bssid": "f0:9f:c2:00:20:01", "ssid": "Guest", "radio": "wifi5", "channel": 36}]},
    {"type": "usw", "mac": "f0:9f:c2:00:00:03", "name": "switch", "state": 1},
]

UNIFI_STATIONS = [
    {"mac": "cc:00:00:00:00:01", "ip": "10.3.1.1", "ap_mac": "f0:9f:c2:00:00:01", "bssid": "f0:9f:c2:00:10:02",
     "essid": "Staff", "radio_name": "wifi1", "signal": -52, "vlan": 10},
    {"mac": "cc:00:00:00:00:02", "last_ip": "10.3.1.2", "ap_mac": "f0:9f:c2:00:00:02", "bssid": "f0:9f:c2:00:20:01",
     "ssid": "Guest", "radio_name": "ng", "signal": 0, "rssi": 40},
    {"mac": "cc:00:00:00:00:03", "ip": "10.3.1.3", "is_wired": True},
]

RUCKUS_INVENTORY = [
    {"ap": "00:00:00:00:00:00", "deviceName": "skipped"},
    {"ap": "24:79:2a:00:00:01", "ip": "10.4.0.11", "apState": 1, "deviceName": "atrium", "model": "R650",
     "serialNumber": "RK001",
     "radios": {"0": {"channel": 11, "txPower": "20", "band": "2.4G",
                      "wlans": [{"bssid": "24:79:2a:00:01:01", "ssid": "Main"}, {"bssid": "24:79:2a:00:01:02", "ssid": "IoT"}]},
                "1": {"channel": 100, "txPower": 17, "band": "5G",
                      "wlans": [{"bssid": "24:79:2a:00:02:01", "ssid": "Main"}, {"bssid": "24:79:2a:00:02:02", "ssid": "IoT"}]}}},
    {"ap": "24:79:2a:00:00:02", "apState": 2, "model": "R350",
     "radios": {"0": {"channel": 1, "txPower": "10", "band": "6G", "wlans": [{"bssid": "24:79:2a:00:03:01", "ssid": "Main"}]}}},
]

RUCKUS_CLIENTS = [
    {"clientMac": "dd:00:00:00:00:01", "ipAddress": "10.4.1.1", "vlan": 20, "bssid": "24:79:2a:00:01:01", "radioId": 0,
     "receiveSignalStrength": -60, "ssid": "Main"},
    {"clientMac": "dd:00:00:00:00:02", "ipAddress": "10.4.1.2", "vlan": "0x10", "bssid": "24:79:2a:00:02:02", "radioId": 1,
     "receiveSignalStrength": -70, "ssid": "IoT"},
]


def start_settings():
    return {
        "aruba": {"outputs": {"show summary": ARUBA_SUMMARY, "show aps": ARUBA_APS, "show clients": ARUBA_CLIENTS},
                  "status": 200, "sid": 1, "expired": False},
        "hfcl": {"devices": copy.deepcopy(HFCL_DEVICES), "token": 1, "expired": False, "delay": 0,
                 "data": {"HFCLSERIAL12345A": {"radio": {"clients": 7}, "uptime": 3600},
                          "HFCLSERIAL12345B": {"radio": {"clients": 2}, "uptime": 10},
                          "HFCL-ROOF": {"load": 0.5, "enabled": True}},
                 "echo_unknown": False},
        "unifi": {"devices": copy.deepcopy(UNIFI_DEVICES), "stations": copy.deepcopy(UNIFI_STATIONS), "cookie": 1,
                  "expired": False, "api_key": "key-1"},
        "ruckus": {"inventory": copy.deepcopy(RUCKUS_INVENTORY), "clients": copy.deepcopy(RUCKUS_CLIENTS), "status": 200},
    }


STATE = {"settings": start_settings(), "records": []}
LOCK = threading.Lock()


def merge(target, changes):
    for key, value in changes.items():
        if isinstance(value, dict) and isinstance(target.get(key), dict) and key not in ("outputs", "data"):
            merge(target[key], value)
        else:
            target[key] = value


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self, method):
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else ""
        if url.path == "/control":
            with LOCK:
                merge(STATE["settings"], json.loads(body))
            return self.answer(200, {})
        if url.path == "/reset":
            with LOCK:
                STATE["settings"] = start_settings()
                STATE["records"] = []
            return self.answer(200, {})
        if url.path == "/records":
            with LOCK:
                return self.answer(200, STATE["records"])
        with LOCK:
            STATE["records"].append({"method": method, "path": url.path, "query": url.query, "body": body,
                                     "headers": {k.lower(): v for k, v in self.headers.items()}})
        parts = url.path.lstrip("/").split("/", 1)
        rest = parts[1] if len(parts) > 1 else ""
        vendor = {"aruba": self.aruba, "hfcl": self.hfcl, "unifi": self.unifi}.get(parts[0])
        if vendor is not None:
            return vendor(method, rest, urllib.parse.parse_qs(url.query), body)
        return self.ruckus(url.path.lstrip("/"))

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def aruba(self, method, path, query, body):
        with LOCK:
            s = STATE["settings"]["aruba"]
            if path == "rest/login":
                request = json.loads(body)
                if request == {"user": "admin", "passwd": "secret"}:
                    s["sid"] += 1
                    s["expired"] = False
                    return self.answer(200, {"Status": "Success", "sid": "SID-%d" % s["sid"]})
                return self.answer(200, {"Status": "Failed", "Error message": "Invalid credentials"})
            if s["status"] != 200:
                return self.answer(s["status"], {})
            if s["expired"] or query.get("sid", [""])[0] != "SID-%d" % s["sid"]:
                return self.answer(200, {"Status": "Success", "Status-code": 1, "message": "Invalid session id"})
            command = query.get("cmd", [""])[0]
            if command not in s["outputs"]:
                return self.answer(200, {"Status": "Failed", "Error message": "unknown command"})
            return self.answer(200, {"Status": "Success", "Command output": s["outputs"][command]})

    def hfcl(self, method, path, query, body):
        with LOCK:
            s = STATE["settings"]["hfcl"]
            if path == "api/login/":
                if json.loads(body) == {"username": "operator", "password": "secret"}:
                    s["token"] += 1
                    s["expired"] = False
                    return self.answer(200, {}, [("Authorization", "Token T%d" % s["token"])])
                return self.answer(200, {"detail": "bad credentials"})
            if s["expired"] or self.headers.get("Authorization") != "Token T%d" % s["token"]:
                return self.answer(200, {"status": 401, "msg": "token expired"})
            delay = s["delay"]
        if delay:
            time.sleep(delay)
        with LOCK:
            s = STATE["settings"]["hfcl"]
            if path == "api/devices/list/":
                return self.answer(200, {"status": "201", "results": s["devices"]})
            if path.startswith("api/devices/retrieve/"):
                serial = urllib.parse.unquote(path.split("/")[3])
                return self.answer(200, {"status": 200, "data": {"radio_count": 2, "radio_mac_0": "00:1b:00:00:01:01",
                                                                  "radio_mac_1": "00:00:00:00:00:00",
                                                                  "wlan_list": "Office;Guest", "serial": serial}})
            if path == "api/devices/get-ap-data/":
                serials = json.loads(body)["serial_nos"]
                data = [{serial: s["data"].get(serial, {"serial": serial})} for serial in serials
                        if serial in s["data"] or s["echo_unknown"]]
                return self.answer(200, {"status": 200, "data": data})
            if path.startswith("api/sites/ap-client/list/"):
                serial = urllib.parse.unquote(path.split("/")[4])
                clients = [{"client_mac": "ee:00:00:00:00:%02x" % (i + 1), "ip_address": "10.2.1.%d" % (i + 1),
                            "vlan_id": 5, "bssid": "00:1b:00:00:01:01", "rssi": "-61", "ssid": "Office",
                            "interface": "5GHz" if i == 0 else "2.4GHz"}
                           for i, d in enumerate(s["devices"]) if d["serial_no"] == serial]
                return self.answer(200, {"status": 200, "results": clients})
            return self.answer(404, {})

    def unifi(self, method, path, query, body):
        with LOCK:
            s = STATE["settings"]["unifi"]
            if path in ("api/login", "api/auth/login"):
                request = json.loads(body)
                if request.get("username") == "viewer" and request.get("password") == "secret":
                    s["cookie"] += 1
                    s["expired"] = False
                    return self.answer(200, {}, [("Set-Cookie", "TOKEN=t%d; Path=/; HttpOnly" % s["cookie"]),
                                                 ("Set-Cookie", "csrf=c%d; Path=/" % s["cookie"])])
                return self.answer(401, {})
            cookie = self.headers.get("Cookie", "")
            key = self.headers.get("X-API-KEY")
            authorised = key == s["api_key"] or (not s["expired"] and "TOKEN=t%d" % s["cookie"] in cookie)
            if not authorised:
                return self.answer(401, {"meta": {"rc": "error"}})
            if path.endswith("/stat/device"):
                return self.answer(200, {"meta": {"rc": "ok"}, "data": s["devices"]})
            if path.endswith("/stat/sta"):
                return self.answer(200, {"meta": {"rc": "ok"}, "data": s["stations"]})
            return self.answer(404, {})

    def ruckus(self, path):
        with LOCK:
            s = STATE["settings"]["ruckus"]
            if s["status"] != 200:
                return self.answer(s["status"], {})
            if path == "inventory":
                return self.answer(200, s["inventory"])
            if path == "clients":
                return self.answer(200, s["clients"])
            kind, _, mac = path.partition("/")
            if kind == "inventory":
                for ap in s["inventory"]:
                    if ap["ap"].upper() == mac:
                        return self.answer(200, ap)
                return self.answer(404, {})
            if kind == "clients":
                aps = [ap for ap in s["inventory"] if ap["ap"].upper() == mac]
                bssids = {w["bssid"] for ap in aps for r in ap.get("radios", {}).values() for w in r["wlans"]}
                return self.answer(200, [c for c in s["clients"] if c["bssid"] in bssids])
            return self.answer(404, {})


def main():
    tls = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    tls.socket = context.wrap_socket(tls.socket, server_side=True)
    plain = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    for server in (tls, plain):
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"tls": tls.server_address[1], "plain": plain.server_address[1]}), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
