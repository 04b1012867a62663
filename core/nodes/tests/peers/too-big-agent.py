#!/usr/bin/python3
# An SNMP v2c agent on 127.0.0.1 that cannot fit some table rows in one
# answer, for the node's table reads:
#   too-big-agent.py <request log>
# prints "PORT <n>" once it listens. It serves a table at
# .1.3.6.1.4.1.57043.1.1 with columns 2 (text "row <n>") and 3 (integer
# 10 * n) and rows 1 to 3; a GET of more than one cell of row 2 is answered
# tooBig. Each request is one line of the log: its type and its OIDs.
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from object_table import ObjectTable, p, request_kind  # noqa: E402
from snmp_responder import serve  # noqa: E402

TABLE = (1, 3, 6, 1, 4, 1, 57043, 1, 1)
TOO_BIG_ROW = 2
log = open(sys.argv[1], 'a', buffering=1)


def table():
    rows = {}
    for row in (1, 2, 3):
        rows[TABLE + (2, row)] = p.OctetString('row %d' % row)
        rows[TABLE + (3, row)] = p.Integer(10 * row)
    return rows


# The first object after the table, outside its subtree.
TABLE_OBJECTS = ObjectTable(table(), (1, 3, 6, 1, 4, 1, 57043, 2, 0))


def respond(module, pdu, reply, oids):
    kind = request_kind(module, pdu)
    log.write('%s %s\n' % (kind, ' '.join('.'.join(map(str, o)) for o in oids)))
    if kind == 'GET' and len(oids) > 1 and any(oid[-1] == TOO_BIG_ROW for oid in oids):
        module.apiPDU.setErrorStatus(reply, 1)
        return [(oid, module.Null('')) for oid in oids]
    return TABLE_OBJECTS.respond(module, pdu, reply, oids)


serve(respond)
