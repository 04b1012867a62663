#!/usr/bin/env python3
# The WebSocket server of the client tests, on python3-websockets: one plain
# and one TLS listener on 127.0.0.1 on ports the kernel picks, written as
# "PLAIN TLS" to the file named first; the certificate and key come from
# the folder named second. It upgrades only requests carrying
# "X-Test-Token: secret", echoes text, and acts on a few commands. It ends
# when its standard input closes.
import asyncio
import http
import os
import ssl
import sys

import websockets


async def check_token(path, headers):
    if headers.get("X-Test-Token") != "secret":
        return (http.HTTPStatus.FORBIDDEN, [("Content-Type", "text/plain")], b"forbidden\n")
    return None


async def serve_client(ws, path):
    try:
        await answer(ws)
    except websockets.ConnectionClosed:
        pass  # the tests break off connections on purpose


async def answer(ws):
    async for message in ws:
        if message == "fragments":
            await ws.send(["frag", "mented ", "message"])
        elif message == "ping":
            pong = await ws.ping(b"are you there")
            await asyncio.wait_for(pong, 10)
            await ws.send("pong received")
        elif message == "close":
            await ws.close(4001, "going away now")
        elif message.startswith("big "):
            await ws.send("x" * int(message[4:]))
        elif message == "silence":
            pass
        else:
            await ws.send("echo: " + message)


async def main(ports_file, cert_folder):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(cert_folder, "server.crt"), os.path.join(cert_folder, "server.key"))
    options = dict(process_request=check_token, ping_interval=None)
    plain = await websockets.serve(serve_client, "127.0.0.1", 0, **options)
    secure = await websockets.serve(serve_client, "127.0.0.1", 0, ssl=context, **options)
    ports = "%d %d\n" % (plain.sockets[0].getsockname()[1], secure.sockets[0].getsockname()[1])
    with open(ports_file + ".tmp", "w") as out:
        out.write(ports)
    os.rename(ports_file + ".tmp", ports_file)
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


asyncio.run(main(sys.argv[1], sys.argv[2]))
