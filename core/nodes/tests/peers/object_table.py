# What the SNMP agents of these peers share: a fixed set of objects served
# in OID order, GETNEXT and GETBULK from any OID and GET object by object,
# with the first OID past the set, outside every walked subtree, after the
# last object.
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../../../libs/snmp/tests'))
from pysnmp.proto import api  # noqa: E402

p = api.protoModules[api.protoVersion2c]


def request_kind(module, pdu):
    if pdu.isSameTypeWith(module.GetBulkRequestPDU()):
        return 'GETBULK'
    if pdu.isSameTypeWith(module.GetNextRequestPDU()):
        return 'GETNEXT'
    return 'GET'


class ObjectTable:
    def __init__(self, objects, after):
        self.objects = objects
        self.order = sorted(objects)
        self.after = after

    def next_after(self, oid):
        for candidate in self.order:
            if candidate > oid:
                return candidate, self.objects[candidate]
        return self.after, p.Integer(0)

    # The bindings of an answer, as snmp_responder.serve asks for them.
    def respond(self, module, pdu, reply, oids):
        kind = request_kind(module, pdu)
        if kind == 'GETBULK':
            bindings = []
            for oid in oids:
                for _ in range(int(module.apiBulkPDU.getMaxRepetitions(pdu))):
                    oid, value = self.next_after(oid)
                    bindings.append((oid, value))
            return bindings
        if kind == 'GETNEXT':
            return [self.next_after(oid) for oid in oids]
        return [(oid, self.objects.get(oid, p.NoSuchInstance(''))) for oid in oids]
