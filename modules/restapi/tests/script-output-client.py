#!/usr/bin/python3
# The client side of the script output tests: python3-websockets follows a
# streamed script run on its output route and prints what it got as one
# JSON object on standard output: {"frames": [text of each text frame],
# "closeCode": the server's close code or null, "stopStatus": the status of
# a stop request it sent, or null}.
# Usage: script-output-client.py <case> <port> <token> [<execution id> <bearer token>]
#   follow         read until the server closes
#   stop-message   after the first frame: a text that is no JSON, a message
#                  of another type, then {"type": "stop"}; read until closed
#   stop-request   after the first frame: the stop route with the bearer
#                  token; read until closed
#   leave          after the first frame: close the connection
import asyncio
import json
import sys
import urllib.error
import urllib.request

import websockets

CASE, PORT, TOKEN = sys.argv[1], int(sys.argv[2]), sys.argv[3]
EXTRA = sys.argv[4:]


def stop_request(execution_id, bearer):
    request = urllib.request.Request("http://127.0.0.1:%d/v1/script-executions/%s/stop" % (PORT, execution_id), data=b"{}",
                                     method="POST", headers={"Authorization": "Bearer " + bearer,
                                                             "Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=30) as reply:
            return reply.status
    except urllib.error.HTTPError as e:
        return e.code


async def follow(ws, frames):
    try:
        while True:
            frames.append(await asyncio.wait_for(ws.recv(), 30))
    except websockets.ConnectionClosed:
        pass


async def main():
    frames = []
    summary = {"frames": frames, "closeCode": None, "stopStatus": None}
    async with websockets.connect("ws://127.0.0.1:%d/v1/script-executions/output/%s" % (PORT, TOKEN)) as ws:
        if CASE != "follow":
            try:
                frames.append(await asyncio.wait_for(ws.recv(), 30))
            except websockets.ConnectionClosed:
                pass
        if CASE == "stop-message":
            await ws.send("no json")
            await ws.send(json.dumps({"type": "pause"}))
            await ws.send(json.dumps({"type": "stop"}))
        elif CASE == "stop-request":
            loop = asyncio.get_running_loop()
            summary["stopStatus"] = await loop.run_in_executor(None, stop_request, *EXTRA)
        elif CASE == "leave":
            await ws.close(code=1000)
        await follow(ws, frames)
    summary["closeCode"] = ws.close_code if CASE != "leave" else None
    print(json.dumps(summary))


asyncio.run(main())
