#!/usr/bin/python3
# The client side of the WebSocket frame tests: python3-websockets as the
# real RFC 6455 peer, and a raw socket for frames that peer never sends, the
# refusals and close codes they meet, fragments and a client that stays
# silent.
# Usage: webapi-websocket-client.py <case> <port>; exit status 0 when the
# server behaved as the case expects, else the reason on standard error.
import asyncio
import base64
import os
import socket
import sys
import time

import websockets

PORT = int(sys.argv[2])
URI = "ws://127.0.0.1:%d/v1/ws/" % PORT


async def exchange():
    async with websockets.connect(URI + "echo", max_size=None) as ws:
        for size in (0, 125, 126, 65535, 65536, 70000):
            text = "".join(chr(ord("a") + i % 26) for i in range(size))
            await ws.send(text)
            assert await ws.recv() == text, "text frame of %d bytes" % size
        for size in (70000, 4194304):
            data = os.urandom(size)
            await ws.send(data)
            assert await ws.recv() == data, "binary frame of %d bytes" % size
        await ws.close(code=1000)
    assert ws.close_code == 1000, "close code %s" % ws.close_code


async def small_send_buffer():
    size = 1 << 20
    async with websockets.connect(URI + "echo", max_size=None) as ws:
        await ws.send("sndbuf:%d" % size)
        # Reading slowly keeps the server's tiny buffer full.
        await asyncio.sleep(0.2)
        data = await ws.recv()
        assert data == bytes(i % 251 for i in range(size)), "frame of %d bytes came as %d" % (size, len(data))


async def rejected():
    async with websockets.connect(URI + "reject") as ws:
        try:
            await ws.recv()
        except websockets.ConnectionClosed:
            pass
    assert ws.close_code == 1008, "close code %s" % ws.close_code


def handshake(route="echo"):
    s = socket.create_connection(("127.0.0.1", PORT), timeout=10)
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall(("GET /v1/ws/%s HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (route, key)).encode())
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = s.recv(4096)
        assert chunk, "connection closed during the handshake"
        reply += chunk
    assert reply.startswith(b"HTTP/1.1 101"), reply
    return s


def receive_exactly(s, size):
    data = b""
    while len(data) < size:
        chunk = s.recv(size - len(data))
        if not chunk:
            break
        data += chunk
    return data


def server_frame(s):
    """The opcode and payload of the server's next frame (never masked)."""
    head = receive_exactly(s, 2)
    assert len(head) == 2, "connection closed instead of a frame"
    assert head[1] & 0x80 == 0, "masked server frame"
    length = head[1] & 0x7F
    if length >= 126:
        length = int.from_bytes(receive_exactly(s, 2 if length == 126 else 8), "big")
    return head[0] & 0x0F, receive_exactly(s, length)


def frame(opcode, payload=b"", fin=True, mask=b"\x37\xfa\x21\x3d", first=None, length=None):
    """A client frame; first replaces the first byte, length the declared length."""
    size = len(payload) if length is None else length
    head = bytes([first if first is not None else (0x80 if fin else 0) | opcode])
    bit = 0x80 if mask else 0
    if size < 126:
        head += bytes([bit | size])
    elif size < 65536:
        head += bytes([bit | 126]) + size.to_bytes(2, "big")
    else:
        head += bytes([bit | 127]) + size.to_bytes(8, "big")
    if not mask:
        return head + payload
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def closed_with(s, code):
    """The server's close frame with the code, then the end of the connection."""
    opcode, payload = server_frame(s)
    assert opcode == 8, "frame of opcode %d instead of the close" % opcode
    assert payload[:2] == code.to_bytes(2, "big"), "close code %r, not %d" % (payload, code)
    try:
        assert s.recv(1) == b"", "data after the close"
    except ConnectionResetError:
        pass


def unmasked():
    s = handshake()
    s.sendall(b"\x81\x05hello")
    closed_with(s, 1002)


def oversized():
    s = handshake()
    # The header and mask only: the server must not wait for the payload.
    s.sendall(b"\x82\xff" + (4194305).to_bytes(8, "big") + b"\x01\x02\x03\x04")
    closed_with(s, 1009)


# Against the strict echo, whose messages may hold 64 KiB. The frames before
# the refused one are whole; what follows the refused header is never sent.
BAD_FRAMES = [
    ("reserved bit 1", frame(1, b"a", first=0xC1), 1002),
    ("reserved bit 3", frame(2, b"a", first=0x92), 1002),
    ("data opcode 3", frame(3, b"a"), 1002),
    ("control opcode 0xB", frame(0xB), 1002),
    ("ping of 126 bytes", frame(9, b"p" * 126), 1002),
    ("fragmented ping", frame(9, b"p", fin=False), 1002),
    ("fragmented close", frame(8, b"\x03\xe8", fin=False), 1002),
    ("close with one byte", frame(8, b"\x03"), 1002),
    ("continuation first", frame(0, b"a"), 1002),
    ("text inside a message", frame(1, b"a", fin=False) + frame(1, b"b"), 1002),
    ("binary inside a message", frame(2, b"a", fin=False) + frame(10, b"p") + frame(2, b"b"), 1002),
    ("unmasked continuation", frame(1, b"a", fin=False) + frame(0, b"b", mask=b""), 1002),
    ("frame over the limit", frame(2, length=65537)[:14], 1009),
    ("frame of 2^63 bytes", frame(2, length=1 << 63)[:14], 1009),
    ("fragments over the limit", frame(2, b"x" * 40000, fin=False) + frame(0, length=30000)[:8], 1009),
]


def bad_frames():
    for name, data, code in BAD_FRAMES:
        s = handshake("strict-echo")
        s.sendall(data)
        try:
            closed_with(s, code)
        except AssertionError as e:
            raise AssertionError("%s: %s" % (name, e))


def fragmented():
    s = handshake("strict-echo")
    s.sendall(frame(1, b"Hel", fin=False) + frame(9, b"ping") + frame(0, b"lo, ", fin=False) + frame(10, b"pong") +
              frame(0, b"", fin=False) + frame(0, b"world"))
    assert server_frame(s) == (10, b"ping"), "ping not answered with its payload"
    assert server_frame(s) == (1, b"Hello, world"), "fragments not joined"
    # A message of exactly the limit, in two fragments.
    s.sendall(frame(2, b"a" * 32768, fin=False) + frame(0, b"b" * 32768))
    assert server_frame(s) == (2, b"a" * 32768 + b"b" * 32768), "message at the limit"
    s.sendall(frame(8, b"\x03\xe8bye"))
    closed_with(s, 1000)


def silent():
    s = handshake("strict-echo")
    start = time.monotonic()
    closed_with(s, 1001)
    assert time.monotonic() - start < 9, "silent client held %.1f s" % (time.monotonic() - start)


CASES = {
    "exchange": lambda: asyncio.run(exchange()),
    "small-send-buffer": lambda: asyncio.run(small_send_buffer()),
    "rejected": lambda: asyncio.run(rejected()),
    "unmasked": unmasked,
    "oversized": oversized,
    "bad-frames": bad_frames,
    "fragmented": fragmented,
    "silent": silent,
}

try:
    CASES[sys.argv[1]]()
except Exception as e:
    print("%s: %r" % (sys.argv[1], e), file=sys.stderr)
    sys.exit(1)
