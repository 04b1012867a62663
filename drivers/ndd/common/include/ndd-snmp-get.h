// One GET of a row's objects whose answer counts only when it is whole,
// and the prefix length of an IPv4 network mask, as vendor tables give it.
#pragma once

#include <ovsnmp-pdu.h>
#include <ovsnmp-transport.h>

#include <memory>
#include <vector>

// Null unless the request succeeds and the answer holds one variable per
// object; with valuesRequired also when one of them is an exception value
// (no such object or instance).
std::unique_ptr<SNMP_PDU> SnmpGetAll(SNMP_Transport *transport, const std::vector<SNMP_ObjectId> &objects, bool valuesRequired = false);

// 32 less the trailing zero bits of the mask; 0 for a zero mask.
int MaskPrefixLength(uint32_t mask);
