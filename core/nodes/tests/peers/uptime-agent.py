#!/usr/bin/python3
# An SNMP v2c agent on 127.0.0.1, or on the address given, whose
# sysUpTime.0 the test sets:
#   uptime-agent.py <file> [<address>]
# prints "PORT <n>" once it listens, then answers every request with the
# TimeTicks written in decimal in the file as it is at that moment; it
# answers every community.
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from object_table import ObjectTable, p  # noqa: E402
from snmp_responder import serve  # noqa: E402

SYS_UP_TIME = (1, 3, 6, 1, 2, 1, 1, 3, 0)
# sysContact.0, the object after it.
AFTER = (1, 3, 6, 1, 2, 1, 1, 4, 0)


def respond(module, pdu, reply, oids):
    with open(sys.argv[1]) as ticks:
        uptime = p.TimeTicks(int(ticks.read()))
    return ObjectTable({SYS_UP_TIME: uptime}, AFTER).respond(module, pdu, reply, oids)


serve(respond, *sys.argv[2:3])
