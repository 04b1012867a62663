#!/usr/bin/python3
# The client of the tool output stream tests: python3-websockets opens the
# WebSocket path and prints each text message the server sends on a line of
# its own, then "close" and the close status the server gave (1006 when it
# gave none).
# With "ping-and-close" it waits for the first message, pings, awaits the
# pong, closes with 1000 and prints "pong" and "closed" instead.
# Usage: tool-output-client.py <port> <path> [ping-and-close]
import asyncio
import sys

import websockets


async def main():
    uri = "ws://127.0.0.1:%s%s" % (sys.argv[1], sys.argv[2])
    async with websockets.connect(uri, max_size=None, open_timeout=30) as ws:
        if len(sys.argv) > 3:
            print(await asyncio.wait_for(ws.recv(), 30), flush=True)
            await asyncio.wait_for(await ws.ping(), 30)
            print("pong", flush=True)
            await ws.close(code=1000)
            print("closed", flush=True)
            return
        try:
            while True:
                message = await asyncio.wait_for(ws.recv(), 30)
                print(message, flush=True)
        except websockets.ConnectionClosed:
            pass
    print("close %s" % ws.close_code, flush=True)


asyncio.run(main())
