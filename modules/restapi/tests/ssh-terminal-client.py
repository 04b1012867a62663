#!/usr/bin/python3
# The client of the SSH terminal tests: python3-websockets opens the
# terminal's WebSocket path, runs the steps given and then prints every
# message the server sends, one line each: "text <message>", "binary
# <size>" (followed by the bytes when there are at most 64 of them), and at
# the end "close <status>" (1006 when the server gave none).
# Steps, in order:
#   keys:<text>       the text (Python escapes allowed) as a binary frame
#   control:<text>    the text as a text frame
#   await:<text>      reads until the terminal output holds the text and
#                     prints "seen <text>"; the output before it is forgotten
#   first             reads and prints the first message
#   again:            opens a second connection on the same path meanwhile
#                     and prints "again close <status>"
#   close             closes with 1000
# Usage: ssh-terminal-client.py <port> <path> [step...]
#
# With "many <port> <count> <parallel> <bearer token> <object id>" it sets up that
# many terminals through the web API instead, at most <parallel> at a time,
# and for each waits for the connected message and closes; it prints
# "done <count>" when every one of them went so.
import asyncio
import codecs
import json
import sys
import urllib.request

import websockets

TIMEOUT = 30


def show(message):
    if isinstance(message, str):
        print("text %s" % message, flush=True)
    elif len(message) <= 64:
        print("binary %d %s" % (len(message), message.decode("latin-1")), flush=True)
    else:
        print("binary %d" % len(message), flush=True)


async def await_output(ws, text):
    output = ""
    while text not in output:
        message = await asyncio.wait_for(ws.recv(), TIMEOUT)
        if isinstance(message, bytes):
            output += message.decode("utf-8", "replace")
    print("seen %s" % text, flush=True)


async def connect_again(uri):
    try:
        async with websockets.connect(uri, open_timeout=TIMEOUT) as ws:
            await asyncio.wait_for(ws.recv(), TIMEOUT)
    except websockets.ConnectionClosed:
        pass
    print("again close %s" % ws.close_code, flush=True)


async def run_steps(uri, steps):
    async with websockets.connect(uri, max_size=None, open_timeout=TIMEOUT) as ws:
        try:
            for step in steps:
                if step.startswith("keys:"):
                    await ws.send(codecs.decode(step[5:], "unicode_escape").encode("utf-8"))
                elif step.startswith("control:"):
                    await ws.send(step[8:])
                elif step.startswith("await:"):
                    await await_output(ws, step[6:])
                elif step == "first":
                    show(await asyncio.wait_for(ws.recv(), TIMEOUT))
                elif step == "again:":
                    await connect_again(uri)
                elif step == "close":
                    await ws.close(code=1000)
            while True:
                show(await asyncio.wait_for(ws.recv(), TIMEOUT))
        except websockets.ConnectionClosed:
            pass
    print("close %s" % ws.close_code, flush=True)


def set_up_terminal(port, token, object_id):
    request = urllib.request.Request(
        "http://127.0.0.1:%s/v1/objects/%s/ssh-terminal" % (port, object_id),
        data=json.dumps({"columns": 80, "rows": 24}).encode(),
        headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"},
        method="POST")
    with urllib.request.urlopen(request, timeout=TIMEOUT) as answer:
        return json.loads(answer.read())["wsUrl"]


async def open_and_close(port, token, object_id, slots):
    async with slots:
        path = await asyncio.get_running_loop().run_in_executor(None, set_up_terminal, port, token, object_id)
        async with websockets.connect("ws://127.0.0.1:%s%s" % (port, path), open_timeout=TIMEOUT) as ws:
            connected = await asyncio.wait_for(ws.recv(), TIMEOUT)
            await ws.close(code=1000)
        return (connected == '{"type":"connected"}') and (ws.close_code == 1000)


async def many(port, count, parallel, token, object_id):
    slots = asyncio.Semaphore(parallel)
    results = await asyncio.gather(*(open_and_close(port, token, object_id, slots) for _ in range(count)))
    print("done %d" % sum(1 for r in results if r), flush=True)


if sys.argv[1] == "many":
    asyncio.run(many(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]))
else:
    asyncio.run(run_steps("ws://127.0.0.1:%s%s" % (sys.argv[1], sys.argv[2]), sys.argv[3:]))
