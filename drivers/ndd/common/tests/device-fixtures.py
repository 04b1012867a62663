#!/usr/bin/env python3
"""Turns the driver tests' device fixtures into what the test agents serve.

Every drivers/ndd/*/tests/fixtures/<device>.dev is one recorded device, in
the readable form of the snmpd fixture tables: "<OID> <type> <value>" per
line, with the types integer, gauge, counter, counter64, timeticks,
ipaddress, objectid, string and octet (space-separated hex pairs; none for
an empty value), "#" starting a comment. A line "[vlan <n>]" starts the rows
that the device shows only in VLAN n's view; a line "[v3]" before any rows
makes those views answer the SNMPv3 contexts "vlan-<n>" too (one device may
claim a VLAN's context).

  device-fixtures.py snmprec <folder>   snmpsim records: <device>.snmprec for
                                        the community <device>, and
                                        <device>@<n>.snmprec for VLAN n
  device-fixtures.py tbl <folder>       pass_persist tables <device>.tbl of
                                        each device's own view
"""
import glob
import os
import sys

SNMPREC_TAGS = {
    'integer': '2',
    'string': '4',
    'octet': '4x',
    'objectid': '6',
    'ipaddress': '64',
    'counter': '65',
    'gauge': '66',
    'timeticks': '67',
    'counter64': '70',
}

HERE = os.path.dirname(os.path.abspath(__file__))
DRIVERS = os.path.dirname(os.path.dirname(HERE))


class Device:
    def __init__(self, name):
        self.name = name
        self.v3 = False
        self.views = {None: []}  # VLAN -> rows (None: the device's own view)


def parse(path):
    device = Device(os.path.splitext(os.path.basename(path))[0])
    view = None
    with open(path) as source:
        for number, line in enumerate(source, 1):
            line = line.strip()
            if not line or line.startswith('#'):
                continue
            if line == '[v3]':
                device.v3 = True
                continue
            if line.startswith('[vlan ') and line.endswith(']'):
                view = int(line[6:-1])
                device.views.setdefault(view, [])
                continue
            parts = line.split(None, 2)
            if len(parts) < 2 or parts[1] not in SNMPREC_TAGS:
                sys.exit('%s:%d: expected "<OID> <type> <value>", got "%s"' % (path, number, line))
            oid, kind = parts[0].lstrip('.'), parts[1]
            value = parts[2] if len(parts) > 2 else ''
            device.views[view].append((oid, kind, value))
    return device


def devices():
    return [parse(path) for path in sorted(glob.glob(os.path.join(DRIVERS, '*', 'tests', 'fixtures', '*.dev')))]


def oid_key(row):
    return tuple(int(part) for part in row[0].split('.'))


def snmprec_value(kind, value):
    if kind == 'octet':
        return '' if value == 'none' else ''.join(value.split()).lower()
    if kind == 'objectid':
        return value.lstrip('.')
    return value


def write_snmprec(path, rows):
    with open(path, 'w') as out:
        for oid, kind, value in sorted(rows, key=oid_key):
            out.write('%s|%s|%s\n' % (oid, SNMPREC_TAGS[kind], snmprec_value(kind, value)))


def snmprec(folder):
    os.makedirs(folder, exist_ok=True)
    contexts = {}
    for device in devices():
        for vlan, rows in device.views.items():
            if vlan is None:
                write_snmprec(os.path.join(folder, device.name + '.snmprec'), rows)
                continue
            write_snmprec(os.path.join(folder, '%s@%d.snmprec' % (device.name, vlan)), rows)
            if device.v3:
                if vlan in contexts:
                    sys.exit('context vlan-%d claimed by both %s and %s' % (vlan, contexts[vlan], device.name))
                contexts[vlan] = device.name
                write_snmprec(os.path.join(folder, 'vlan-%d.snmprec' % vlan), rows)


def tbl(folder):
    os.makedirs(folder, exist_ok=True)
    for device in devices():
        with open(os.path.join(folder, device.name + '.tbl'), 'w') as out:
            out.write('# %s, written by device-fixtures.py\n' % device.name)
            for oid, kind, value in sorted(device.views[None], key=oid_key):
                out.write('.%s %s %s\n' % (oid, kind, value))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ('snmprec', 'tbl'):
        sys.exit(__doc__)
    {'snmprec': snmprec, 'tbl': tbl}[sys.argv[1]](sys.argv[2])


if __name__ == '__main__':
    main()
