#!/usr/bin/env python3
"""Stands before a ClickHouse server that does not read the
RowBinaryWithNamesAndTypes format, for the storage driver tests.

Usage: clickhouse-rowbinary-proxy.py LISTEN_PORT CLICKHOUSE_PORT
An insert "INSERT INTO <table> FORMAT RowBinaryWithNamesAndTypes" has its
body's header block (column count, names, types) decoded and checked: each
type must be one the driver may send. The query then goes on naming those
columns, in the body's order, with "FORMAT RowBinary" and the rows alone, as
a server that reads the format takes the columns by the body's names;
the client's headers (X-ClickHouse-User and -Key among them) go with it, so
the server still checks the user, the query and the rows. Every other request
passes through unchanged. A header block that does not check is answered
400 with the reason."""
import http.client
import http.server
import re
import sys
import urllib.parse

listen_port, server_port = int(sys.argv[1]), int(sys.argv[2])
INSERT = re.compile(r"^(INSERT INTO .+) FORMAT RowBinaryWithNamesAndTypes$", re.S)
TYPES = {"DateTime", "String", "Int8", "Int16", "Int32", "Int64", "UInt8", "UInt16", "UInt32", "UInt64", "Float32", "Float64",
         "Map(String, String)"}


def read_leb128(body, pos):
    value, shift = 0, 0
    while True:
        if pos >= len(body):
            raise ValueError("body ends inside a length")
        byte = body[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, pos


def read_text(body, pos):
    length, pos = read_leb128(body, pos)
    if pos + length > len(body):
        raise ValueError("body ends inside a text")
    return body[pos:pos + length].decode("utf-8"), pos + length


def quoted(name):
    return "`" + name.replace("\\", "\\\\").replace("`", "\\`") + "`"


def split_header(body):
    count, pos = read_leb128(body, 0)
    names, types = [], []
    for _ in range(count):
        name, pos = read_text(body, pos)
        names.append(name)
    for _ in range(count):
        kind, pos = read_text(body, pos)
        types.append(kind)
    unknown = [t for t in types if t not in TYPES]
    if unknown:
        raise ValueError("unknown types %s" % unknown)
    return names, body[pos:]


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def forward(self, method):
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length) if length else b""
        target = self.path
        parsed = urllib.parse.urlsplit(target)
        query = urllib.parse.parse_qs(parsed.query).get("query", [""])[0]
        match = INSERT.match(query)
        if match:
            try:
                names, body = split_header(body)
            except (ValueError, UnicodeDecodeError) as error:
                return self.answer(400, str(error).encode())
            columns = ", ".join(quoted(name) for name in names)
            target = "/?" + urllib.parse.urlencode({"query": "%s (%s) FORMAT RowBinary" % (match.group(1), columns)})
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "content-length", "connection")}
        connection = http.client.HTTPConnection("127.0.0.1", server_port, timeout=60)
        connection.request(method, target, body=body, headers=headers)
        response = connection.getresponse()
        self.answer(response.status, response.read())
        connection.close()

    def answer(self, status, data):
        self.send_response(status)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.forward("GET")

    def do_POST(self):
        self.forward("POST")


http.server.ThreadingHTTPServer(("127.0.0.1", listen_port), Proxy).serve_forever()
