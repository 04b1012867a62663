#!/usr/bin/python3
"""A mail sink for the AI tools module's tests, on 127.0.0.1 only.

Usage: smtp-sink.py FOLDER
Listens on a kernel-chosen port and prints it as one line. Every accepted
mail is kept as FOLDER/<n>.json (sender, recipients, the mail's text),
written whole before the server answers the data. Runs until it is
stopped by a signal."""
import asyncio
import json
import os
import sys

from aiosmtpd.smtp import SMTP

folder = sys.argv[1]
received = 0


class Handler:
    async def handle_DATA(self, server, session, envelope):
        global received
        received += 1
        path = os.path.join(folder, "%d.json" % received)
        record = {"from": envelope.mail_from, "to": envelope.rcpt_tos,
                  "text": envelope.content.decode("utf-8", "replace")}
        with open(path + ".part", "w") as out:
            json.dump(record, out)
        os.rename(path + ".part", path)
        return "250 OK"


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Handler()), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await asyncio.Event().wait()


asyncio.run(main())
