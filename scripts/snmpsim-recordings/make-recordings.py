#!/usr/bin/env python3
"""Writes the snmpsim recordings of the tests and benchmarks into a folder
(snmpsim answers each file's community by its name):
  lldp-v2-switch   a switch that knows its neighbours only through
                   LLDP-V2-MIB: chassis ID "sw-v3" (locally assigned), local
                   ports 1 and 2 by interface name, and two neighbours, one
                   by MAC chassis ID on ifIndex 1 and one by system name on
                   ifIndex 2 whose port ID names no interface;
  fdb-<n>          a switch whose dot1dTpFdbTable holds n learned addresses
                   02:f0:00:hh:mm:ll, n = 1000, 10000 and 100000, over 48
                   bridge ports (ifIndex = port + 1000), entry i on port
                   i % 48 + 1;
  cisco-fdb-bench  a Cisco switch with 20 VTP VLANs (101-120), each of whose
                   views cisco-fdb-bench@<vlan> holds 500 learned addresses
                   02:f1:vv:00:hh:ll over 48 bridge ports;
  cisco-450        a Cisco switch of 450 interfaces: Gi1/0/1-Gi9/0/48 and
                   Gi1/1-Gi1/18 by name, ifIndex 1-450;
  cisco-wlc-bench  a wireless LAN controller of 1,000 access points
                   00:3a:00:00:hh:ll, each with 4 radio slots, and 10,000
                   clients 02:c0:00:00:hh:ll, client i on access point
                   i % 1000.
Usage: make-recordings.py <folder>"""
import os
import sys

LLDP_V2 = '1.3.111.2.802.1.1.13.1'


def octets(text):
    return text.encode('latin-1').hex()


def lldp_v2_switch():
    rows = [
        (LLDP_V2 + '.3.1.0', 2, 7),
        (LLDP_V2 + '.3.2.0', '4x', octets('sw-v3')),
    ]
    for port, name in ((1, 'ge-1'), (2, 'ge-2')):
        rows += [
            (LLDP_V2 + '.3.7.1.2.%d' % port, 2, 5),
            (LLDP_V2 + '.3.7.1.3.%d' % port, '4x', octets(name)),
            (LLDP_V2 + '.3.7.1.4.%d' % port, 4, name),
        ]
    # Remote table rows: time mark 0, local ifIndex, destination MAC index 1, remote index.
    neighbours = [
        (1, 1, 4, '020000000a01', 5, octets('peer-a-port9'), 'to switch', 'peer-a'),
        (2, 2, 7, octets('peer-b-chassis'), 7, octets('no-such-port'), 'Port 4', 'peer-b'),
    ]
    for ifIndex, index, chassisType, chassis, portType, port, description, name in neighbours:
        instance = '0.%d.1.%d' % (ifIndex, index)
        rows += [
            (LLDP_V2 + '.4.1.1.5.' + instance, 2, chassisType),
            (LLDP_V2 + '.4.1.1.6.' + instance, '4x', chassis),
            (LLDP_V2 + '.4.1.1.7.' + instance, 2, portType),
            (LLDP_V2 + '.4.1.1.8.' + instance, '4x', port),
            (LLDP_V2 + '.4.1.1.9.' + instance, 4, description),
            (LLDP_V2 + '.4.1.1.10.' + instance, 4, name),
        ]
    return rows


def fdb(count):
    rows = [('1.3.6.1.2.1.17.1.1.0', '4x', '02f000000001')]
    for port in range(1, 49):
        rows.append(('1.3.6.1.2.1.17.1.4.1.2.%d' % port, 2, port + 1000))
    for i in range(count):
        mac = (0x02, 0xf0, 0, (i >> 16) & 0xff, (i >> 8) & 0xff, i & 0xff)
        instance = '.'.join(str(b) for b in mac)
        port = i % 48 + 1
        rows.append(('1.3.6.1.2.1.17.4.3.1.1.' + instance, '4x', bytes(mac).hex()))
        rows.append(('1.3.6.1.2.1.17.4.3.1.2.' + instance, 2, port))
        rows.append(('1.3.6.1.2.1.17.4.3.1.3.' + instance, 2, 3))
    return rows


CISCO_VTP_NAME = '1.3.6.1.4.1.9.9.46.1.3.1.1.4.1'
BENCH_VLANS = range(101, 121)


def cisco_fdb_bench_switch():
    return [(CISCO_VTP_NAME + '.%d' % vlan, 4, 'vlan%d' % vlan) for vlan in BENCH_VLANS]


def cisco_fdb_bench_vlan(vlan):
    rows = [('1.3.6.1.2.1.17.1.4.1.2.%d' % port, 2, port + 1000) for port in range(1, 49)]
    for i in range(500):
        mac = (0x02, 0xf1, vlan, 0, (i >> 8) & 0xff, i & 0xff)
        instance = '.'.join(str(b) for b in mac)
        rows.append(('1.3.6.1.2.1.17.4.3.1.1.' + instance, '4x', bytes(mac).hex()))
        rows.append(('1.3.6.1.2.1.17.4.3.1.2.' + instance, 2, i % 48 + 1))
        rows.append(('1.3.6.1.2.1.17.4.3.1.3.' + instance, 2, 3))
    return rows


def cisco_interfaces(count):
    names = ['Gi%d/0/%d' % (unit, port) for unit in range(1, 10) for port in range(1, 49)]
    names += ['Gi1/%d' % port for port in range(1, 19)]
    rows = [('1.3.6.1.2.1.2.1.0', 2, count), (CISCO_VTP_NAME + '.1', 4, 'default')]
    for index, name in enumerate(names[:count], 1):
        rows += [
            ('1.3.6.1.2.1.2.2.1.1.%d' % index, 2, index),
            ('1.3.6.1.2.1.2.2.1.2.%d' % index, 4, name),
            ('1.3.6.1.2.1.2.2.1.3.%d' % index, 2, 6),
            ('1.3.6.1.2.1.2.2.1.5.%d' % index, 66, 1000000000),
            ('1.3.6.1.2.1.31.1.1.1.1.%d' % index, 4, name),
        ]
    return rows


WLC_ACCESS_POINTS = 1000
WLC_CLIENTS = 10000
AIREOS_AP = '1.3.6.1.4.1.14179.2.2.1.1'
AIREOS_RADIO = '1.3.6.1.4.1.14179.2.2.2.1'
CISCO_AP_RADIO = '1.3.6.1.4.1.9.9.513.1.2.1.1'
AIREOS_CLIENT = '1.3.6.1.4.1.14179.2.1.4.1'


def wlc_access_point(i):
    mac = (0x00, 0x3a, 0, 0, (i >> 8) & 0xff, i & 0xff)
    instance = '.'.join(str(b) for b in mac)
    rows = [
        (AIREOS_AP + '.33.' + instance, '4x', bytes(mac).hex()),
        (AIREOS_AP + '.19.' + instance, 4, '10.%d.%d.%d' % (i >> 16, (i >> 8) & 0xff, i & 0xff)),
        (AIREOS_AP + '.6.' + instance, 2, 1),
        (AIREOS_AP + '.3.' + instance, 4, 'ap-%04d' % i),
        (AIREOS_AP + '.16.' + instance, 4, 'AIR-AP2802I-E-K9'),
        (AIREOS_AP + '.17.' + instance, 4, 'FCW%08d' % i),
    ]
    for slot in range(4):
        rows += [
            (AIREOS_RADIO + '.2.%s.%d' % (instance, slot), 2, 1 if slot % 2 == 0 else 2),
            (AIREOS_RADIO + '.4.%s.%d' % (instance, slot), 2, 6 if slot % 2 == 0 else 36),
            (CISCO_AP_RADIO + '.2.%s.%d' % (instance, slot), 2, 1 if slot % 2 == 0 else 2),
            (CISCO_AP_RADIO + '.27.%s.%d' % (instance, slot), 2, 1),
        ]
    return rows


def wlc_client(i):
    mac = (0x02, 0xc0, 0, 0, (i >> 8) & 0xff, i & 0xff)
    instance = '.'.join(str(b) for b in mac)
    ap = i % WLC_ACCESS_POINTS
    return [
        (AIREOS_CLIENT + '.1.' + instance, '4x', bytes(mac).hex()),
        (AIREOS_CLIENT + '.2.' + instance, 64, '10.200.%d.%d' % ((i >> 8) & 0xff, i & 0xff)),
        (AIREOS_CLIENT + '.4.' + instance, '4x', bytes((0x00, 0x3a, 0, 0, (ap >> 8) & 0xff, ap & 0xff)).hex()),
        (AIREOS_CLIENT + '.5.' + instance, 2, i % 2),
        (AIREOS_CLIENT + '.7.' + instance, 4, 'corp'),
        (AIREOS_CLIENT + '.29.' + instance, 2, 10 + i % 4),
    ]


def cisco_wlc_bench():
    rows = [('1.3.6.1.4.1.14179.1.1.1.3.0', 4, 'AIR-CT5520-K9')]
    for i in range(WLC_ACCESS_POINTS):
        rows += wlc_access_point(i)
    for i in range(WLC_CLIENTS):
        rows += wlc_client(i)
    return rows


def write(folder, name, rows):
    rows.sort(key=lambda row: tuple(int(part) for part in row[0].split('.')))
    with open(os.path.join(folder, name + '.snmprec'), 'w') as out:
        for oid, tag, value in rows:
            out.write('%s|%s|%s\n' % (oid, tag, value))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(folder, 'lldp-v2-switch', lldp_v2_switch())
    for count in (1000, 10000, 100000):
        write(folder, 'fdb-%d' % count, fdb(count))
    write(folder, 'cisco-fdb-bench', cisco_fdb_bench_switch())
    for vlan in BENCH_VLANS:
        write(folder, 'cisco-fdb-bench@%d' % vlan, cisco_fdb_bench_vlan(vlan))
    write(folder, 'cisco-450', cisco_interfaces(450))
    write(folder, 'cisco-wlc-bench', cisco_wlc_bench())


if __name__ == '__main__':
    main()
