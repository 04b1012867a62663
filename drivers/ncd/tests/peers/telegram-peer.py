#!/usr/bin/python3
"""A Bot API stand-in for the Telegram driver tests, on 127.0.0.1 only.

Usage: telegram-peer.py FOLDER CERT KEY
Serves HTTPS on a kernel-chosen port, printed as one JSON line {"https": P}.
Every call is kept as FOLDER/<n>.json (method, target, path, query, body)
before it is answered. Calls (/bot<token>/<method>):
  getMe               {"first_name": "Ops Bot"}; token "bad" is refused
  getUpdates          the updates of FOLDER/updates.json (a JSON list, written
                      by the test) from "offset" on; with a "timeout" the
                      answer waits up to that many seconds for one
  sendMessage         accepted, except for these chat IDs: "-400" always
                      refused with 400, "-401" refused with 400 while
                      "parse_mode" is set, "-429" 429 with retry_after 25,
                      "-430" 429 without parameters, "-431", "-432" and
                      "-433" 429 with retry_after 2^40, 0 and -5
  other methods       accepted
Ends when its standard input closes."""
import asyncio
import json
import os
import ssl
import sys

from aiohttp import web

folder, cert, key = sys.argv[1:4]
counter = 0


def record(request, body):
    global counter
    counter += 1
    entry = {"method": request.method, "target": request.raw_path, "path": request.path,
             "query": request.query_string, "body": body.decode("utf-8", "replace")}
    base = os.path.join(folder, str(counter))
    with open(base + ".tmp", "w") as f:
        json.dump(entry, f)
    os.rename(base + ".tmp", base + ".json")


def pending(offset):
    try:
        with open(os.path.join(folder, "updates.json")) as f:
            updates = json.load(f)
    except (OSError, ValueError):
        return []
    return [u for u in updates if u.get("update_id", 0) >= offset]


def refused(status, description, **extra):
    answer = {"ok": False, "error_code": status, "description": description}
    answer.update(extra)
    return web.json_response(answer, status=status)


async def handle(request):
    body = await request.read()
    record(request, body)
    parts = request.path.split("/")
    if len(parts) != 3 or not parts[1].startswith("bot"):
        return web.Response(status=404, text="no route")
    token, method = parts[1][3:], parts[2]
    if token == "bad":
        return refused(401, "Unauthorized")
    if method == "getMe":
        return web.json_response({"ok": True, "result": {"id": 1, "is_bot": True, "first_name": "Ops Bot"}})
    if method == "getUpdates":
        offset = int(request.query.get("offset", "0"))
        waited = 0.0
        limit = min(int(request.query.get("timeout", "0")), 30)
        while not pending(offset) and waited < limit:
            await asyncio.sleep(0.05)
            waited += 0.05
        return web.json_response({"ok": True, "result": pending(offset)})
    if method == "sendMessage":
        message = json.loads(body or b"{}")
        chat = message.get("chat_id")
        if chat == "-400" or (chat == "-401" and "parse_mode" in message):
            return refused(400, "Bad Request: can't parse entities")
        if chat == "-429":
            return refused(429, "Too Many Requests", parameters={"retry_after": 25})
        if chat == "-430":
            return refused(429, "Too Many Requests")
        retry_after = {"-431": 2 ** 40, "-432": 0, "-433": -5}.get(chat)
        if retry_after is not None:
            return refused(429, "Too Many Requests", parameters={"retry_after": retry_after})
    return web.json_response({"ok": True, "result": True})


async def main():
    app = web.Application()
    app.router.add_route("*", "/{tail:.*}", handle)
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    site = web.TCPSite(runner, "127.0.0.1", 0, ssl_context=context)
    await site.start()
    print(json.dumps({"https": site._server.sockets[0].getsockname()[1]}), flush=True)
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


asyncio.run(main())
