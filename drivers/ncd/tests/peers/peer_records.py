"""What the notification driver test peers share: each request kept as
FOLDER/<n>.json (written whole before it is answered, so a test never reads
half a record), other files written the same way, and aiohttp services on
kernel-chosen ports of 127.0.0.1 that end when standard input closes."""
import asyncio
import json
import os
import ssl
import sys


class RecordFolder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    def write(self, name, entry):
        path = os.path.join(self.folder, name)
        with open(path + ".tmp", "w") as f:
            json.dump(entry, f)
        os.rename(path + ".tmp", path)

    def keep(self, entry):
        """Keeps the entry as the next numbered record; its number."""
        self.count += 1
        self.write("%d.json" % self.count, entry)
        return self.count

    def keep_request(self, request, body):
        """An aiohttp request: method, target as sent, path, headers and body."""
        return self.keep({"method": request.method, "target": request.raw_path, "path": request.path,
                          "headers": {k: v for k, v in request.headers.items()}, "body": body.decode("utf-8", "replace")})


def tls_context(cert, key):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


async def until_input_closes(ports):
    """Prints the ports as one JSON line, then waits for standard input to close."""
    print(json.dumps(ports), flush=True)
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


async def serve_http(app, cert, key):
    """The application over plain HTTP and HTTPS until standard input closes."""
    from aiohttp import web
    runner = web.AppRunner(app, access_log=None)
    await runner.setup()
    ports = {}
    for name, tls in (("http", None), ("https", tls_context(cert, key))):
        site = web.TCPSite(runner, "127.0.0.1", 0, ssl_context=tls)
        await site.start()
        ports[name] = site._server.sockets[0].getsockname()[1]
    await until_input_closes(ports)
