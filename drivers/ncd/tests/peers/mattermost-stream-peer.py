#!/usr/bin/python3
"""A Mattermost event stream stand-in for the Mattermost chat bot tests, on 127.0.0.1 only.

Usage: mattermost-stream-peer.py FOLDER CERT KEY
Serves WebSocket connections in the clear and over TLS on two kernel-chosen
ports, printed as one JSON line {"ws": P, "wss": P}. Requests:
  GET /api/v4/users/me   answered as plain HTTP with the bot "bot-id" ("opsbot")
  GET /api/v4/websocket  upgraded, unless FOLDER/reject exists (then 403)
Every request is kept as FOLDER/<n>.json (path, headers) before it is
answered. On each connection the first frame the client sends is kept as
the "frame" of the connection's record, rewritten when it arrives; then the
server answers it as a request ({"status": "OK", "seq_reply": 1}), sends the
"hello" event and every frame of FOLDER/events.list (a JSON list, written by
the test; an entry {"close": C} closes the connection with code C instead),
and waits. The code of a close that the client starts is kept as
FOLDER/<n>.closed. Ends when its standard input closes."""
import asyncio
import http
import json
import os
import sys

import websockets

sys.dont_write_bytecode = True  # the source tree stays clean
from peer_records import RecordFolder, tls_context, until_input_closes

folder, cert, key = sys.argv[1:4]
records = RecordFolder(folder)


async def answer_plain_requests(path, headers):
    number = records.keep({"path": path, "headers": {k: v for k, v in headers.raw_items()}})
    headers["X-Record"] = str(number)
    if path == "/api/v4/users/me":
        body = json.dumps({"id": "bot-id", "username": "opsbot"}).encode()
        return http.HTTPStatus.OK, [("Content-Type", "application/json")], body
    if path != "/api/v4/websocket" or os.path.exists(os.path.join(folder, "reject")):
        return http.HTTPStatus.FORBIDDEN, [], b"refused\n"
    return None


async def session(websocket, path):
    number = int(websocket.request_headers["X-Record"])
    entry = json.load(open(os.path.join(folder, "%d.json" % number)))
    try:
        entry["frame"] = await websocket.recv()
        records.write("%d.json" % number, entry)
        await websocket.send(json.dumps({"status": "OK", "seq_reply": 1}))
        await websocket.send(json.dumps({"event": "hello", "data": {"server_version": "9.1.0"}, "seq": 0}))
        events_file = os.path.join(folder, "events.list")
        events = json.load(open(events_file)) if os.path.exists(events_file) else []
        for event in events:
            if "close" in event:
                await websocket.close(code=event["close"])
                return
            await websocket.send(json.dumps(event))
        async for _ in websocket:
            pass
    except websockets.ConnectionClosed:
        pass
    if websocket.close_code is not None:
        records.write("%d.closed" % number, {"code": websocket.close_code})


async def main():
    ports = {}
    servers = []
    for name, tls in (("ws", None), ("wss", tls_context(cert, key))):
        server = await websockets.serve(session, "127.0.0.1", 0, ssl=tls, process_request=answer_plain_requests)
        servers.append(server)
        ports[name] = server.sockets[0].getsockname()[1]
    await until_input_closes(ports)


asyncio.run(main())
