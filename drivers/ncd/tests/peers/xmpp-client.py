#!/usr/bin/env python3
"""A second XMPP account for the XMPP chat bot tests.

Usage: xmpp-client.py PORT PEER_JID PEER_PASSWORD BOT_JID BOT_PASSWORD

Connects with STARTTLS to 127.0.0.1:PORT as the peer, asks for the bot's
presence (the bot accepts), then sends the bot one message of every kind and,
logged in a second time as the bot itself, one from the bot's own account;
the last one is a chat "last". It queries the bot's version, pings it, and
sends a query of an unknown namespace with "get" and with "set". It waits for
one message from the bot and prints one JSON line with what it saw, then ends.
Everything is bounded by 60 seconds.
"""
import asyncio
import json
import ssl
import sys
import xml.etree.ElementTree as ET

import slixmpp
from slixmpp.exceptions import IqError, IqTimeout

PORT = int(sys.argv[1])
PEER_JID, PEER_PASSWORD, BOT_JID, BOT_PASSWORD = sys.argv[2:6]


def make_client(jid, password):
    client = slixmpp.ClientXMPP(jid, password)
    client.ssl_context = ssl.create_default_context()
    client.ssl_context.check_hostname = False
    client.ssl_context.verify_mode = ssl.CERT_NONE
    client.register_plugin("xep_0092")
    client.register_plugin("xep_0199")
    return client


async def wait_session(client):
    started = asyncio.get_running_loop().create_future()
    client.add_event_handler("session_start", lambda _: started.done() or started.set_result(True))
    client.add_event_handler("failed_auth", lambda _: started.done() or started.set_exception(RuntimeError("auth failed")))
    client.connect(address=("127.0.0.1", PORT))
    await started
    # The server passes subscription answers only to resources that asked for the roster.
    await client.get_roster()
    client.send_presence()


async def query_error(client, to, iq_type):
    iq = client.make_iq_set(ito=to) if iq_type == "set" else client.make_iq_get(ito=to)
    iq.append(ET.Element("{urn:orvane:test}thing"))
    try:
        await iq.send(timeout=10)
        return "result"
    except IqError as e:
        return e.iq["error"]["condition"]
    except IqTimeout:
        return "timeout"


async def run():
    seen = {}
    loop = asyncio.get_running_loop()
    peer = make_client(PEER_JID, PEER_PASSWORD)
    bot_resource = loop.create_future()
    reply = loop.create_future()

    def on_presence(presence):
        if presence["from"].bare == BOT_JID and presence["from"].resource and presence["type"] in ("available", ""):
            if not bot_resource.done():
                bot_resource.set_result(presence["from"].full)

    def on_subscribed(presence):
        if presence["from"].bare == BOT_JID:
            seen["subscribed"] = True

    def on_message(message):
        if message["from"].bare == BOT_JID and message["body"] and not reply.done():
            reply.set_result(message["body"])

    peer.add_event_handler("presence_available", on_presence)
    peer.add_event_handler("presence_subscribed", on_subscribed)
    peer.add_event_handler("message", on_message)
    await wait_session(peer)
    peer.send_presence(pto=BOT_JID, ptype="subscribe")
    full = await bot_resource
    seen["bot"] = full

    twin = make_client(BOT_JID + "/twin", BOT_PASSWORD)
    await wait_session(twin)
    twin.send_message(mto=full, mbody="from myself", mtype="chat")

    for kind, body in (("chat", "hello chat"), ("normal", "hello normal"), (None, "hello untyped"),
                       ("headline", "headline"), ("groupchat", "group"), ("error", "error")):
        message = peer.make_message(mto=full, mbody=body)
        if kind is not None:
            message["type"] = kind
        else:
            del message["type"]
        message.send()
    delayed = peer.make_message(mto=full, mbody="delayed", mtype="chat")
    delayed.append(ET.fromstring("<delay xmlns='urn:xmpp:delay' stamp='2020-01-01T00:00:00Z'/>"))
    delayed.send()
    peer.make_message(mto=full, mtype="chat").send()  # no body
    peer.send_message(mto=full, mbody="last", mtype="chat")

    version = await peer.plugin["xep_0092"].get_version(full, timeout=10)
    seen["version"] = {"name": version["software_version"]["name"], "version": version["software_version"]["version"]}
    try:
        await peer.plugin["xep_0199"].ping(full, timeout=10)
        seen["ping"] = "result"
    except (IqError, IqTimeout) as e:
        seen["ping"] = str(e)
    seen["get"] = await query_error(peer, full, "get")
    seen["set"] = await query_error(peer, full, "set")
    print(json.dumps({"ready": seen}), flush=True)
    seen["reply"] = await reply
    print(json.dumps(seen), flush=True)
    twin.disconnect()
    peer.disconnect()
    await asyncio.sleep(0.2)


def main():
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    try:
        loop.run_until_complete(asyncio.wait_for(run(), 60))
    except Exception as e:  # reported to the test as a line it can show
        print(json.dumps({"error": repr(e)}), flush=True)
        sys.exit(1)


if __name__ == "__main__":
    main()
