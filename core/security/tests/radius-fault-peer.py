#!/usr/bin/python3
# A RADIUS server that makes the faults a real one never makes, one kind per
# run: each Access-Request gets an Access-Accept that is wrong in one way.
#   radius-fault-peer.py ADDRESS SECRET FAULT PORT_FILE
# FAULT: wrong-identifier, wrong-source, wrong-secret,
# bad-message-authenticator, or bare-accept (an accept with no attributes:
# no MS-CHAP2-Success, no Message-Authenticator).
# The port it listens on is written to PORT_FILE once it listens.
import os
import socket
import sys
import tempfile

from pyrad.dictionary import Dictionary
from pyrad.packet import AccessAccept, AuthPacket

DICTIONARY = """
ATTRIBUTE User-Name 1 string
ATTRIBUTE User-Password 2 octets
ATTRIBUTE CHAP-Password 3 octets
ATTRIBUTE Service-Type 6 integer
ATTRIBUTE Reply-Message 18 string
ATTRIBUTE State 24 octets
ATTRIBUTE Vendor-Specific 26 octets
ATTRIBUTE NAS-Identifier 32 string
ATTRIBUTE CHAP-Challenge 60 octets
ATTRIBUTE Message-Authenticator 80 octets
"""

address, secret, fault, port_file = sys.argv[1], sys.argv[2].encode(), sys.argv[3], sys.argv[4]
with tempfile.NamedTemporaryFile("w", suffix=".dict", delete=False) as f:
    f.write(DICTIONARY)
dictionary = Dictionary(f.name)
os.unlink(f.name)

server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
server.bind((address, 0))
other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
other.bind((address, 0))
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)

while True:
    data, peer = server.recvfrom(4096)
    request = AuthPacket(packet=data, secret=secret, dict=dictionary)
    reply = request.CreateReply()
    reply.code = AccessAccept
    if fault == "wrong-identifier":
        reply.id = (request.id + 1) % 256
    elif fault == "wrong-secret":
        reply.secret = b"not-the-shared-secret"
    elif fault == "bad-message-authenticator":
        reply["Message-Authenticator"] = os.urandom(16)
    (other if fault == "wrong-source" else server).sendto(reply.ReplyPacket(), peer)
