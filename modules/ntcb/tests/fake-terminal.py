#!/usr/bin/env python3
"""A vehicle terminal that speaks NTCB with FLEX inside, for the tests.

Usage: fake-terminal.py PORT SCENARIO.json

The scenario holds connections, each a list of steps, run in parallel on
connections of their own. Every reply is printed as one line
"<connection> <what> <hex>", flushed at once, so the test can follow.
Steps:
  {"handshake": "ID"}                      device handshake, prints the reply or "closed"
  {"negotiate": {"protocol": 45, "structure": 20, "count": 20, "mask": "ffff"}}
  {"packet": "HEX", "corrupt": "header" | "data"}   an NTCB packet, no reply expected
  {"current": FIELDS}                      a current record, prints the acknowledgement
  {"archive": [FIELDS, ...]}               an archive, prints the acknowledgement
  {"extraordinary": FIELDS, "index": "HEX"}
  {"stall": FIELDS}                        a current record without its checksum byte,
                                           then waits for the server to close
  {"raw": "HEX"}                           bytes as they stand
  {"wait_close": SECONDS}                  prints "closed" or "open"
  {"hold": PATH}                           prints "holding", waits until PATH exists
                                           or the server closes (prints "closed")
FIELDS maps field numbers to values: integers and floats are encoded as the
field's type, strings are hexadecimal bytes.
"""
import json
import os
import select
import socket
import struct
import sys
import threading
import time

# (first, last, size, type): the FLEX field table; types as struct codes,
# "b" a byte string.
FIELD_RANGES = [
    (1, 1, 4, "I"), (2, 2, 2, "H"), (3, 3, 4, "I"), (4, 8, 1, "B"), (9, 9, 4, "I"),
    (10, 12, 4, "i"), (13, 13, 4, "f"), (14, 14, 2, "H"), (15, 16, 4, "f"), (17, 28, 2, "H"),
    (29, 32, 1, "B"), (33, 34, 4, "I"), (35, 36, 2, "H"), (37, 37, 4, "I"), (38, 44, 2, "H"),
    (45, 52, 1, "b"), (53, 53, 2, "H"), (54, 54, 4, "f"), (55, 55, 2, "H"), (56, 56, 1, "b"),
    (57, 57, 4, "f"), (58, 62, 2, "H"), (63, 65, 1, "B"), (66, 66, 2, "H"), (67, 67, 4, "I"),
    (68, 68, 2, "h"), (69, 69, 1, "B"), (70, 70, 8, "x"), (71, 71, 2, "x"), (72, 72, 1, "B"),
    (73, 73, 16, "x"), (74, 74, 4, "i"), (75, 75, 2, "H"), (76, 76, 4, "f"), (77, 77, 37, "x"),
    (78, 83, 1, "b"), (84, 93, 3, "x"), (94, 94, 6, "x"), (95, 95, 12, "x"), (96, 96, 24, "x"),
    (97, 97, 48, "x"), (98, 99, 1, "B"), (100, 100, 2, "H"), (101, 101, 1, "B"), (102, 103, 4, "I"),
    (104, 104, 1, "B"), (105, 105, 4, "I"), (106, 106, 2, "H"), (107, 107, 6, "x"), (108, 108, 2, "H"),
    (109, 109, 6, "x"), (110, 117, 2, "x"), (118, 118, 1, "B"), (119, 121, 2, "H"), (122, 126, 1, "B"),
    (127, 132, 4, "I"), (133, 138, 2, "H"), (139, 140, 1, "B"), (141, 141, 2, "x"), (142, 142, 3, "x"),
    (143, 143, 2, "h"), (144, 145, 1, "B"), (146, 146, 3, "x"), (147, 162, 2, "H"), (163, 166, 2, "h"),
    (167, 170, 1, "B"), (171, 171, 2, "H"), (172, 174, 4, "I"), (175, 175, 2, "h"), (176, 176, 4, "I"),
    (177, 178, 2, "h"), (179, 179, 4, "I"), (180, 181, 2, "h"), (182, 182, 2, "x"), (183, 190, 2, "h"),
    (191, 192, 2, "H"), (193, 194, 4, "I"), (195, 196, 4, "x"), (197, 197, 6, "x"), (198, 198, 3, "x"),
    (199, 199, 1, "B"), (200, 201, 2, "H"), (202, 202, 1, "B"), (203, 203, 4, "I"), (204, 204, 5, "x"),
    (205, 206, 4, "I"), (207, 222, 1, "B"), (223, 237, 2, "H"), (238, 252, 4, "I"), (253, 255, 8, "Q"),
]
FIELDS = {n: (size, kind) for first, last, size, kind in FIELD_RANGES for n in range(first, last + 1)}
TIMEOUT = 30
lock = threading.Lock()


def say(connection, what, data=b""):
    with lock:
        text = data.hex() if isinstance(data, bytes) else str(data)
        print(f"{connection} {what} {text}".rstrip(), flush=True)


def xor(data):
    x = 0
    for b in data:
        x ^= b
    return x


def ntcb_packet(data, corrupt=None):
    header = b"@NTC" + struct.pack("<IIH", 1, 2, len(data)) + bytes([xor(data)])
    header += bytes([xor(header) ^ (1 if corrupt == "header" else 0)])
    if corrupt == "data":
        header = header[:14] + bytes([header[14] ^ 1]) + bytes([xor(header[:14] + bytes([header[14] ^ 1]))])
    return header + data


def record(fields):
    out = b""
    for number in sorted(int(n) for n in fields):
        size, kind = FIELDS[number]
        value = fields[str(number)]
        if isinstance(value, str):
            encoded = bytes.fromhex(value)
        elif kind == "x":
            encoded = value.to_bytes(size, "little", signed=value < 0)
        else:
            encoded = struct.pack("<" + kind, value)
        assert len(encoded) == size, f"field {number} needs {size} bytes"
        out += encoded
    return out


def receive(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def wait_close(sock, seconds):
    sock.settimeout(seconds)
    try:
        while True:
            if not sock.recv(256):
                return "closed"
    except socket.timeout:
        return "open"
    except OSError:
        return "closed"
    finally:
        sock.settimeout(TIMEOUT)


def run(index, port, steps):
    try:
        sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
    except OSError as e:
        say(index, "refused", str(e))
        return
    say(index, "connected")
    try:
        for step in steps:
            if "handshake" in step:
                sock.sendall(ntcb_packet(b"*>S:" + step["handshake"].encode()))
                reply = receive(sock, 19)
                say(index, "handshake", reply if reply else "closed")
            elif "negotiate" in step:
                n = step["negotiate"]
                data = b"*>FLEX" + bytes([n.get("code", 0xB0), n["protocol"], n["structure"], n["count"]]) + bytes.fromhex(n["mask"])
                sock.sendall(ntcb_packet(data))
                if n.get("code", 0xB0) == 0xB0:
                    say(index, "negotiated", receive(sock, 25) or "closed")
            elif "packet" in step:
                sock.sendall(ntcb_packet(bytes.fromhex(step["packet"]), step.get("corrupt")))
            elif "current" in step:
                body = b"~C" + record(step["current"])
                sock.sendall(body + b"\x00")
                say(index, "ack", receive(sock, 3) or "closed")
            elif "archive" in step:
                records = step["archive"]
                body = b"~A" + bytes([len(records)]) + b"".join(record(r) for r in records)
                sock.sendall(body + b"\x00")
                say(index, "ack", receive(sock, 4) or "closed")
            elif "extraordinary" in step:
                body = b"~T" + bytes.fromhex(step["index"]) + record(step["extraordinary"])
                sock.sendall(body + b"\x00")
                say(index, "ack", receive(sock, 7) or "closed")
            elif "stall" in step:
                sock.sendall(b"~C" + record(step["stall"]))
                say(index, "stalled")
                say(index, "after-stall", wait_close(sock, step.get("seconds", TIMEOUT)))
            elif "raw" in step:
                sock.sendall(bytes.fromhex(step["raw"]))
            elif "wait_close" in step:
                say(index, "wait", wait_close(sock, step["wait_close"]))
            elif "hold" in step:
                say(index, "holding")
                deadline = time.monotonic() + 120
                while not os.path.exists(step["hold"]) and time.monotonic() < deadline:
                    readable, _, _ = select.select([sock], [], [], 0.02)
                    if readable and not sock.recv(256):
                        say(index, "closed")
                        break
    except OSError as e:
        say(index, "error", str(e))
    finally:
        sock.close()
        say(index, "done")


def main():
    port = int(sys.argv[1])
    with open(sys.argv[2]) as f:
        scenario = json.load(f)
    threads = [threading.Thread(target=run, args=(i, port, steps)) for i, steps in enumerate(scenario["connections"])]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


if __name__ == "__main__":
    main()
