#!/usr/bin/python3
# The client side of the WebSocket frame tests: python3-websockets as the
# real RFC 6455 peer, and a raw socket for frames that peer never sends.
# Usage: webapi-websocket-client.py <case> <port>; exit status 0 when the
# server behaved as the case expects, else the reason on standard error.
import asyncio
import base64
import os
import socket
import sys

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


def handshake():
    s = socket.create_connection(("127.0.0.1", PORT), timeout=10)
    key = base64.b64encode(os.urandom(16)).decode()
    s.sendall(("GET /v1/ws/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % key).encode())
    reply = b""
    while b"\r\n\r\n" not in reply:
        chunk = s.recv(4096)
        assert chunk, "connection closed during the handshake"
        reply += chunk
    assert reply.startswith(b"HTTP/1.1 101"), reply
    return s


def closed_by_server(s):
    try:
        return s.recv(1) == b""
    except ConnectionResetError:
        return True


def unmasked():
    s = handshake()
    s.sendall(b"\x81\x05hello")
    assert closed_by_server(s), "unmasked frame answered"


def oversized():
    s = handshake()
    # The header and mask only: the server must not wait for the payload.
    s.sendall(b"\x82\xff" + (4194305).to_bytes(8, "big") + b"\x01\x02\x03\x04")
    assert closed_by_server(s), "oversized frame answered"


CASES = {
    "exchange": lambda: asyncio.run(exchange()),
    "small-send-buffer": lambda: asyncio.run(small_send_buffer()),
    "rejected": lambda: asyncio.run(rejected()),
    "unmasked": unmasked,
    "oversized": oversized,
}

try:
    CASES[sys.argv[1]]()
except Exception as e:
    print("%s: %r" % (sys.argv[1], e), file=sys.stderr)
    sys.exit(1)
