#!/usr/bin/python3
# An SNMP v2c agent on 127.0.0.1 with the health of a large host, for
# answers that must be exact:
#   health-snmp-agent.py
# prints "PORT <n>" once it listens. hrSystemUptime is noSuchObject and
# sysUpTime 1,000 s; hrProcessorLoad has 5,000 processors, the first 4,096
# at 96 % and the rest idle; hrStorageTable has two RAM rows, "Memory
# buffers", "Cached memory", "Swap space" at 60 %, "Virtual memory" at 90 %,
# a fixed disk at 97 % and a CD-ROM. Interface 2's ifInErrors grows by 7 at
# every GET and its ifInDiscards goes down from 100 to 90; interface 4 has
# no counters; interface 5's are all zero.
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../../libs/snmp/tests'))
from pysnmp.proto import api  # noqa: E402
from snmp_responder import serve  # noqa: E402

p = api.protoModules[api.protoVersion2c]
HR_SYSTEM_UPTIME = (1, 3, 6, 1, 2, 1, 25, 1, 1, 0)
SYS_UPTIME = (1, 3, 6, 1, 2, 1, 1, 3, 0)
PROCESSOR_LOAD = (1, 3, 6, 1, 2, 1, 25, 3, 3, 1, 2)
STORAGE_ENTRY = (1, 3, 6, 1, 2, 1, 25, 2, 3, 1)
STORAGE_TYPES = (1, 3, 6, 1, 2, 1, 25, 2, 1)
IF_ENTRY = (1, 3, 6, 1, 2, 1, 2, 2, 1)
IN_ERRORS, OUT_ERRORS, IN_DISCARDS, OUT_DISCARDS = 14, 20, 13, 19
KIB = 1024

# index: type, description, allocation units, size, used
STORAGE = {
    1: (2, 'Physical memory', KIB, 8388608, 8000000),
    2: (2, 'Second memory', KIB, 100, 1),
    3: (1, 'Memory buffers', KIB, 8388608, 100000),
    4: (1, 'Cached memory', KIB, 8388608, 200000),
    5: (3, 'Swap space', KIB, 1000000, 600000),
    6: (3, 'Virtual memory', KIB, 1000000, 900000),
    7: (4, '/', 4096, 1000000, 970000),
    8: (7, '/media/cdrom', 2048, 1000, 1000),
}


def fixed_rows():
    rows = {SYS_UPTIME: p.TimeTicks(100000)}
    for cpu in range(1, 5001):
        rows[PROCESSOR_LOAD + (cpu,)] = p.Integer(96 if cpu <= 4096 else 0)
    for index, (kind, description, units, size, used) in STORAGE.items():
        rows[STORAGE_ENTRY + (1, index)] = p.Integer(index)
        rows[STORAGE_ENTRY + (2, index)] = p.ObjectIdentifier(STORAGE_TYPES + (kind,))
        rows[STORAGE_ENTRY + (3, index)] = p.OctetString(description)
        rows[STORAGE_ENTRY + (4, index)] = p.Integer(units)
        rows[STORAGE_ENTRY + (5, index)] = p.Integer(size)
        rows[STORAGE_ENTRY + (6, index)] = p.Integer(used)
    for column in (IN_ERRORS, OUT_ERRORS, IN_DISCARDS, OUT_DISCARDS):
        rows[IF_ENTRY + (column, 5)] = p.Counter32(0)
    return rows


ROWS = fixed_rows()
ORDER = sorted(ROWS)
counter_reads = 0


def value_of(oid):
    if oid == HR_SYSTEM_UPTIME:
        return p.NoSuchObject('')
    if oid == IF_ENTRY + (IN_ERRORS, 2):
        return p.Counter32(1000 + 7 * counter_reads)
    if oid == IF_ENTRY + (IN_DISCARDS, 2):
        return p.Counter32(100 if counter_reads <= 1 else 90)
    if oid in (IF_ENTRY + (OUT_ERRORS, 2), IF_ENTRY + (OUT_DISCARDS, 2)):
        return p.Counter32(3 if oid[-2] == OUT_DISCARDS else 0)
    return ROWS.get(oid, p.NoSuchInstance(''))


def next_after(oid):
    low, high = 0, len(ORDER)
    while low < high:
        middle = (low + high) // 2
        if ORDER[middle] > oid:
            high = middle
        else:
            low = middle + 1
    if low < len(ORDER):
        return ORDER[low], ROWS[ORDER[low]]
    return oid, p.EndOfMibView('')


def respond(module, pdu, reply, oids):
    global counter_reads
    if pdu.isSameTypeWith(module.GetNextRequestPDU()):
        return [next_after(oid) for oid in oids]
    if any(oid[:len(IF_ENTRY)] == IF_ENTRY and oid[-1] == 2 for oid in oids):
        counter_reads += 1
    return [(oid, value_of(oid)) for oid in oids]


serve(respond)
