#!/usr/bin/python3
# An SNMP v2c agent on 127.0.0.1 of a router that serves only the oldest
# routing table, ipRouteTable, for the routing table reader:
#   ip-route-agent.py <rows>
# prints "PORT <n>" once it listens. Row n (1 to <rows>, at most 255) is
# 10.1.<n>.0/24 via 172.16.0.1 on ifIndex 2, type 4, protocol 2 and
# metric n; it answers every community.
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from object_table import ObjectTable, p  # noqa: E402
from snmp_responder import serve  # noqa: E402

ENTRY = (1, 3, 6, 1, 2, 1, 4, 21, 1)
# The first object after the IP group, past every routing table.
AFTER = (1, 3, 6, 1, 2, 1, 5, 1, 0)


def routes(count):
    objects = {}
    for n in range(1, count + 1):
        index = (10, 1, n, 0)
        for column, value in ((1, p.IpAddress('10.1.%d.0' % n)), (2, p.Integer(2)), (3, p.Integer(n)),
                              (7, p.IpAddress('172.16.0.1')), (8, p.Integer(4)), (9, p.Integer(2)),
                              (11, p.IpAddress('255.255.255.0'))):
            objects[ENTRY + (column,) + index] = value
    return objects


serve(ObjectTable(routes(int(sys.argv[1])), AFTER).respond)
