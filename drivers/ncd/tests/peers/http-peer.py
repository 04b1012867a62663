#!/usr/bin/python3
"""The web service of the notification driver tests, on 127.0.0.1 only.

Usage: http-peer.py FOLDER CERT KEY
Serves the same routes over plain HTTP and HTTPS on two kernel-chosen ports,
printed as one JSON line {"http": P, "https": P}. Every request is kept as
FOLDER/<n>.json (method, target as sent, headers, body) before it is
answered. Routes:
  /reply/<status>[/<body name>]  that status, with one of BODIES
  /token/<kind>                  an OAuth2 token answer: "number" and
                                 "string" give "tok-<n>" (expires_in 3600 as
                                 a number or as a text), "short" one that
                                 expires in 30 s, "missing" no access_token
  /flood/<bytes>                 200 with that many bytes, streamed; the
                                 bytes sent before the client went (or all)
                                 are then kept as FOLDER/flood.json {"sent": N}
Any other path is answered with FOLDER/answer.reply ({"status": S, "body":
B, "type": T}) when the test wrote one: the fixed paths of the SMS
gateways. A request in absolute form (a client using this server as its HTTP proxy) is
answered by the same routes. Ends when its standard input closes."""
import asyncio
import json
import os
import ssl
import sys

from aiohttp import web

folder, cert, key = sys.argv[1:4]
counter = 0
tokens = 0

BODIES = {
    "none": "",
    "ok": "ok",
    "notok": "invalid_payload",
    "status-ok": json.dumps({"result": {"status": "ok"}}),
    "status-queued": json.dumps({"result": {"status": "queued"}}),
    "status-missing": json.dumps({"result": {}}),
    "status-one": json.dumps({"result": {"status": 1}}),
    "status-true": json.dumps({"result": {"status": True}}),
    "notjson": "<html>no</html>",
}


def record(request, body):
    global counter
    counter += 1
    entry = {
        "method": request.method,
        "target": request.raw_path,
        "path": request.path,
        "query": request.query_string,
        "headers": {k: v for k, v in request.headers.items()},
        "body": body.decode("utf-8", "replace"),
        "tls": request.secure,
    }
    base = os.path.join(folder, str(counter))
    with open(base + ".tmp", "w") as f:
        json.dump(entry, f)
    os.rename(base + ".tmp", base + ".json")


async def flood(request, total):
    response = web.StreamResponse(status=200)
    response.content_length = total
    sent = 0
    chunk = b"x" * 65536
    try:
        await response.prepare(request)
        while sent < total:
            part = chunk[:min(len(chunk), total - sent)]
            await response.write(part)
            sent += len(part)
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        path = os.path.join(folder, "flood")
        with open(path + ".tmp", "w") as f:
            json.dump({"sent": sent}, f)
        os.rename(path + ".tmp", path + ".json")
    return response


async def handle(request):
    global tokens
    body = await request.read()
    record(request, body)
    parts = [p for p in request.path.split("/") if p]
    if len(parts) == 2 and parts[0] == "flood":
        return await flood(request, int(parts[1]))
    if len(parts) >= 2 and parts[0] == "reply":
        return web.Response(status=int(parts[1]), text=BODIES[parts[2]] if len(parts) > 2 else "")
    if len(parts) == 2 and parts[0] == "token":
        tokens += 1
        kind = parts[1]
        answer = {"token_type": "Bearer", "access_token": "tok-%d" % tokens}
        answer["expires_in"] = {"number": 3600, "string": "3600", "short": 30}.get(kind, 3600)
        if kind == "missing":
            del answer["access_token"]
        return web.json_response(answer)
    answer = os.path.join(folder, "answer.reply")
    if os.path.exists(answer):
        with open(answer) as f:
            given = json.load(f)
        return web.Response(status=given["status"], text=given["body"], content_type=given.get("type", "text/plain"))
    return web.Response(status=404, text="no route")


async def main():
    app = web.Application(client_max_size=16 * 1024 * 1024)
    app.router.add_route("*", "/{tail:.*}", handle)
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    ports = {}
    for name, tls in (("http", None), ("https", context)):
        site = web.TCPSite(runner, "127.0.0.1", 0, ssl_context=tls, backlog=256)
        await site.start()
        ports[name] = site._server.sockets[0].getsockname()[1]
    print(json.dumps(ports), flush=True)
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


asyncio.run(main())
