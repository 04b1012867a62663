// What wireless drivers of several libraries share: a radio's transmit
// power in milliwatts from its dBm figure, and the station table of the
// wireless switch MIB that two controller families serve alike.
#pragma once

#include <ovarray.h>
#include <ovsrv-wireless.h>

#include <cstdint>

class SNMP_Transport;

// 10 raised to dBm / 10, truncated toward zero.
int32_t PowerMilliwatts(int32_t dBm);

// The stations of ".1.3.6.1.4.1.388.14.3.2.1.12.3.1.1": per row its IPv4
// address, VLAN, WLAN and radio columns, then the WLAN's SSID. Rows are
// addressed by their first 32 elements. All or nothing: any failed read
// gives null.
ObjectArray<WirelessStationInfo> *ReadSwitchStationTable(SNMP_Transport *transport);
