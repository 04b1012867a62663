#!/usr/bin/python3
"""The mail server of the notification driver tests, on 127.0.0.1 only.

Usage: smtp-peer.py FOLDER CERT KEY
Listens on three kernel-chosen ports: plain (AUTH allowed without TLS),
STARTTLS (TLS required before AUTH) and implicit TLS, and prints them as one
JSON line {"plain": P, "starttls": P, "tls": P}. AUTH PLAIN accepts the
password "secret"; AUTH XOAUTH2 accepts any bearer token that begins with
"tok-". A recipient beginning with "reject550" is refused with 550, one
beginning with "later451" with 451. Every accepted mail is kept byte for
byte as FOLDER/<n>.eml beside FOLDER/<n>.json (sender, recipients, login,
mechanism, token), both written before the server answers the data.
Ends when its standard input closes."""
import asyncio
import base64
import json
import logging
import os
import socket
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# The library warns of its own legacy login field on every login.
warnings.filterwarnings("ignore")
logging.getLogger("mail.log").setLevel(logging.ERROR)
folder, cert, key = sys.argv[1:4]
counter = 0


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, options):
        if address.startswith("reject550"):
            return "550 5.1.1 Recipient refused"
        if address.startswith("later451"):
            return "451 4.3.0 Try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        global counter
        counter += 1
        auth = session.auth_data
        info = {
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "login": getattr(auth, "login", b"").decode() if isinstance(auth, LoginPassword) else (auth or {}).get("user", ""),
            "mechanism": "PLAIN" if isinstance(auth, LoginPassword) else ("XOAUTH2" if auth else ""),
            "token": (auth or {}).get("token", "") if isinstance(auth, dict) else "",
            "tls": session.ssl is not None or getattr(server, "implicit_tls", False),
        }
        base = os.path.join(folder, str(counter))
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".eml.tmp", base + ".eml")
        with open(base + ".json.tmp", "w") as f:
            json.dump(info, f)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 OK"

    async def auth_XOAUTH2(self, server, args):
        response = base64.b64decode(args[1]) if len(args) > 1 else await server.challenge_auth("")
        if response is None or not isinstance(response, (bytes, bytearray)):
            return AuthResult(success=False)
        fields = dict(part.split("=", 1) for part in response.decode().split("\x01") if "=" in part)
        user = fields.get("user", "")
        token = fields.get("auth", "").removeprefix("Bearer ")
        if not token.startswith("tok-"):
            return AuthResult(success=False, message="535 5.7.8 Token refused")
        return AuthResult(success=True, auth_data={"user": user, "token": token})


def authenticator(server, session, envelope, mechanism, auth_data):
    if mechanism == "PLAIN" and isinstance(auth_data, LoginPassword):
        return AuthResult(success=auth_data.password == b"secret", auth_data=auth_data)
    return AuthResult(success=False, handled=False)


def listener():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("127.0.0.1", 0))
    sock.listen(128)
    return sock


async def main():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    loop = asyncio.get_running_loop()
    handler = Handler()
    ports = {}
    for name in ("plain", "starttls", "tls"):
        sock = listener()
        ports[name] = sock.getsockname()[1]

        def factory(name=name):
            # Behind the event loop's own TLS the server sees a plain stream,
            # so there it is told that the connection is encrypted.
            server = SMTP(handler, hostname="localhost", decode_data=False, authenticator=authenticator,
                          auth_require_tls=(name == "starttls"), auth_exclude_mechanism=["LOGIN"],
                          tls_context=context if name == "starttls" else None, require_starttls=(name == "starttls"))
            server.implicit_tls = (name == "tls")
            return server

        await loop.create_server(factory, sock=sock, ssl=context if name == "tls" else None)
    print(json.dumps(ports), flush=True)
    await loop.run_in_executor(None, sys.stdin.read)


asyncio.run(main())
