#!/usr/bin/python3
"""A Mattermost REST API stand-in for the Mattermost driver tests, on 127.0.0.1 only.

Usage: mattermost-peer.py FOLDER CERT KEY
Serves the same calls over plain HTTP and HTTPS on two kernel-chosen ports,
printed as one JSON line {"http": P, "https": P}. Every call is kept as
FOLDER/<n>.json (method, target, path, headers, body) before it is
answered. Every call with the token "bad" is refused with 401. Calls:
  GET  /api/v4/users/me               the bot "bot-id" ("opsbot")
  GET  /api/v4/users/username/<name>  "alice" is "alice-id"; others 404
  POST /api/v4/channels/direct        [bot, user] gives the channel "dm-<user>"
  POST /api/v4/posts                  201, except for the channel "refused" (403)
Ends when its standard input closes."""
import asyncio
import json
import sys
from urllib.parse import unquote

from aiohttp import web

sys.dont_write_bytecode = True  # the source tree stays clean
from peer_records import RecordFolder, serve_http

folder, cert, key = sys.argv[1:4]
records = RecordFolder(folder)


async def handle(request):
    body = await request.read()
    number = records.keep_request(request, body)
    if request.headers.get("Authorization") == "Bearer bad":
        return web.json_response({"message": "invalid token"}, status=401)
    path = unquote(request.raw_path)
    if request.method == "GET" and path == "/api/v4/users/me":
        return web.json_response({"id": "bot-id", "username": "opsbot"})
    if request.method == "GET" and path.startswith("/api/v4/users/username/"):
        if path.rsplit("/", 1)[1] == "alice":
            return web.json_response({"id": "alice-id", "username": "alice"})
        return web.json_response({"message": "not found"}, status=404)
    if request.method == "POST" and path == "/api/v4/channels/direct":
        members = json.loads(body)
        return web.json_response({"id": "dm-" + members[1], "type": "D"}, status=201)
    if request.method == "POST" and path == "/api/v4/posts":
        post = json.loads(body)
        if post.get("channel_id") == "refused":
            return web.json_response({"message": "forbidden"}, status=403)
        return web.json_response({"id": "post-%d" % number}, status=201)
    return web.json_response({"message": "no route"}, status=404)


async def main():
    app = web.Application()
    app.router.add_route("*", "/{tail:.*}", handle)
    await serve_http(app, cert, key)


asyncio.run(main())
