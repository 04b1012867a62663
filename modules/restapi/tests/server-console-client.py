#!/usr/bin/python3
# The client side of the server console tests, on python3-websockets.
#
# server-console-client.py <port> session <path> <step>...
#   Opens the WebSocket path and prints each text message of the server on
#   a line of its own (the first one before any step), then "close" and the
#   server's close code (1006 when it gave none). Steps, in order:
#     cmd:TEXT    sends {"type": "command", "command": TEXT}
#     raw:TEXT    sends TEXT as it stands
#     ping        pings and prints "pong" once answered
#     pause:FILE  prints "paused" and waits until FILE exists
#   After a cmd or raw step it reads until {"type":"ready"} or the close.
#   Once the steps are done it closes with 1000 itself.
#
# server-console-client.py <port> many <bearer token> <count>
#   Opens count sessions one after the other, each created with the bearer
#   token, and ends each either with "EXIT" or with a close of its own; prints
#   the number of sessions that were ready and were closed with 1000.
import asyncio
import json
import os
import sys
import time
import urllib.request

import websockets

READY = '{"type":"ready"}'
PORT = int(sys.argv[1])


async def read_until_ready(ws):
    while True:
        message = await asyncio.wait_for(ws.recv(), 30)
        print(message, flush=True)
        if message == READY:
            return


async def session(path, steps):
    async with websockets.connect("ws://127.0.0.1:%d%s" % (PORT, path), open_timeout=30) as ws:
        try:
            print(await asyncio.wait_for(ws.recv(), 30), flush=True)
            for step in steps:
                kind, _, argument = step.partition(":")
                if kind == "cmd":
                    await ws.send(json.dumps({"type": "command", "command": argument}))
                    await read_until_ready(ws)
                elif kind == "raw":
                    await ws.send(argument)
                    await read_until_ready(ws)
                elif kind == "ping":
                    await asyncio.wait_for(await ws.ping(), 30)
                    print("pong", flush=True)
                elif kind == "pause":
                    print("paused", flush=True)
                    deadline = time.monotonic() + 30
                    while not os.path.exists(argument) and time.monotonic() < deadline:
                        await asyncio.sleep(0.01)
            await ws.close(code=1000)
        except websockets.ConnectionClosed:
            pass
    print("close %s" % ws.close_code, flush=True)


def create_session(bearer):
    request = urllib.request.Request("http://127.0.0.1:%d/v1/server-console/session" % PORT, data=b"{}", method="POST",
                                     headers={"Authorization": "Bearer " + bearer, "Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=30) as reply:
        return json.load(reply)["wsUrl"]


async def many(bearer, count):
    closed = 0
    for i in range(count):
        async with websockets.connect("ws://127.0.0.1:%d%s" % (PORT, create_session(bearer)), open_timeout=30) as ws:
            ready = await asyncio.wait_for(ws.recv(), 30) == READY
            try:
                if i % 2 == 0:
                    await ws.send(json.dumps({"type": "command", "command": "EXIT"}))
                    while True:
                        await asyncio.wait_for(ws.recv(), 30)
                else:
                    await ws.close(code=1000)
            except websockets.ConnectionClosed:
                pass
        if ready and ws.close_code == 1000:
            closed += 1
    print(closed, flush=True)


if sys.argv[2] == "session":
    asyncio.run(session(sys.argv[3], sys.argv[4:]))
else:
    asyncio.run(many(sys.argv[3], int(sys.argv[4])))
