#!/usr/bin/python3
"""A Matrix homeserver stand-in for the Matrix driver tests, on 127.0.0.1 only.

Usage: matrix-peer.py FOLDER CERT KEY
Serves plain HTTP on a kernel-chosen port, printed as one JSON line
{"http": P}. Every call is kept as FOLDER/<n>.json (method, target, path,
headers, body) before it is answered. Calls:
  GET /_matrix/client/v3/account/whoami     "@bot:local"; the token "bad" is refused
  GET /_matrix/client/v3/directory/room/A   "#ops:local" is "!ops:local"; others unknown
  PUT /_matrix/client/v3/rooms/R/send/...   an event ID, except for the rooms
      "!limited:local" (M_LIMIT_EXCEEDED, retry_after_ms 2500),
      "!limited2:local" (M_LIMIT_EXCEEDED alone), "!limited-long:local"
      and "!limited-wrap:local" (M_LIMIT_EXCEEDED, retry_after_ms 2^62 and
      2^41, whose seconds an int does not hold), "!forbidden:local"
      (M_FORBIDDEN) and "!down:local" (502 without a body)
Ends when its standard input closes."""
import asyncio
import json
import os
import sys
from urllib.parse import unquote

from aiohttp import web

folder = sys.argv[1]
counter = 0


def record(request, body):
    global counter
    counter += 1
    entry = {"method": request.method, "target": request.raw_path, "path": request.path,
             "headers": {k: v for k, v in request.headers.items()}, "body": body.decode("utf-8", "replace")}
    base = os.path.join(folder, str(counter))
    with open(base + ".tmp", "w") as f:
        json.dump(entry, f)
    os.rename(base + ".tmp", base + ".json")


def error(status, code, **extra):
    answer = {"errcode": code, "error": code.lower()}
    answer.update(extra)
    return web.json_response(answer, status=status)


async def handle(request):
    body = await request.read()
    record(request, body)
    if request.headers.get("Authorization") == "Bearer bad":
        return error(401, "M_UNKNOWN_TOKEN")
    parts = [unquote(p) for p in request.raw_path.split("/")]
    if request.path == "/_matrix/client/v3/account/whoami":
        return web.json_response({"user_id": "@bot:local"})
    if parts[1:5] == ["_matrix", "client", "v3", "directory"] and len(parts) == 7:
        if parts[6] == "#ops:local":
            return web.json_response({"room_id": "!ops:local", "servers": ["local"]})
        return error(404, "M_NOT_FOUND")
    if parts[1:5] == ["_matrix", "client", "v3", "rooms"] and request.method == "PUT":
        room = parts[5]
        if room == "!limited:local":
            return error(429, "M_LIMIT_EXCEEDED", retry_after_ms=2500)
        if room == "!limited2:local":
            return error(429, "M_LIMIT_EXCEEDED")
        if room == "!limited-long:local":
            return error(429, "M_LIMIT_EXCEEDED", retry_after_ms=2 ** 62)
        if room == "!limited-wrap:local":
            return error(429, "M_LIMIT_EXCEEDED", retry_after_ms=2 ** 41)
        if room == "!forbidden:local":
            return error(403, "M_FORBIDDEN")
        if room == "!down:local":
            return web.Response(status=502)
        return web.json_response({"event_id": "$e%d" % counter})
    return error(404, "M_UNRECOGNIZED")


async def main():
    app = web.Application()
    app.router.add_route("*", "/{tail:.*}", handle)
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    site = web.TCPSite(runner, "127.0.0.1", 0)
    await site.start()
    print(json.dumps({"http": site._server.sockets[0].getsockname()[1]}), flush=True)
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


asyncio.run(main())
