#!/usr/bin/python3
# The client of the TCP proxy session tests (python3-websockets).
#   listen: prints each message on a line of its own, a text as it came and
#     a binary one as "binary <size>" followed by its bytes when they are
#     printable and at most 64, then "close" and the close status (1006 when
#     the server gave none).
#   send <text>: sends a text frame (which the server ignores), then the
#     text as one binary frame, then listens.
#   echo <size>: sends that many random bytes in 64 KiB frames while reading
#     what comes back, prints "echoed <size>" when every byte came back in
#     order (else "mismatch after <n> bytes"), closes with 1000 and prints
#     the close status.
# Usage: tcp-proxy-client.py <port> <path> <mode> [argument]
import asyncio
import os
import sys

import websockets

CHUNK = 65536
WAIT = 60


def describe(message):
    if isinstance(message, str):
        return message
    text = "binary %d" % len(message)
    if 0 < len(message) <= 64 and all(32 <= b < 127 for b in message):
        text += " " + message.decode("ascii")
    return text


async def listen(ws):
    try:
        while True:
            print(describe(await asyncio.wait_for(ws.recv(), WAIT)), flush=True)
    except websockets.ConnectionClosed:
        pass


async def echo(ws, size):
    data = os.urandom(size)

    async def send():
        for offset in range(0, size, CHUNK):
            await ws.send(data[offset:offset + CHUNK])

    sender = asyncio.ensure_future(send())
    received = 0
    matching = True
    while received < size:
        message = await asyncio.wait_for(ws.recv(), WAIT)
        if isinstance(message, str):
            continue
        if data[received:received + len(message)] != message:
            matching = False
        received += len(message)
        if not matching:
            break
    await sender
    if matching and received == size:
        print("echoed %d" % size, flush=True)
    else:
        print("mismatch after %d bytes" % received, flush=True)
    await ws.close(code=1000)


async def main():
    uri = "ws://127.0.0.1:%s%s" % (sys.argv[1], sys.argv[2])
    mode = sys.argv[3]
    async with websockets.connect(uri, max_size=None, open_timeout=30, ping_interval=None) as ws:
        if mode == "echo":
            await echo(ws, int(sys.argv[4]))
        else:
            if mode == "send":
                await ws.send("a text frame, not for the target")
                await ws.send(sys.argv[4].encode())
            await listen(ws)
    print("close %s" % ws.close_code, flush=True)


asyncio.run(main())
