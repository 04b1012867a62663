// One GET of a row's objects whose answer counts only when it is whole,
// and the prefix length of an IPv4 network mask, as vendor tables give it.
#pragma once

#include <ovsnmp-pdu.h>
#include <ovsnmp-transport.h>

#include <memory>
#include <vector>

// The answer to one GET of the objects, however many variables it holds;
// null when the request fails (its code in *requestResult, when given).
// numRetries -1 takes the library's default.
std::unique_ptr<SNMP_PDU> SnmpGetAnswer(SNMP_Transport *transport, const std::vector<SNMP_ObjectId> &objects,
                                        uint32_t *requestResult = nullptr, int numRetries = -1);

// Null unless the request succeeds and the answer holds one variable per
// object; with valuesRequired also when one of them is an exception value
// (no such object or instance). *requestResult (optional) receives the
// request's own result code, success when only the answer falls short.
std::unique_ptr<SNMP_PDU> SnmpGetAll(SNMP_Transport *transport, const std::vector<SNMP_ObjectId> &objects, bool valuesRequired = false,
                                     uint32_t *requestResult = nullptr, int numRetries = -1);

// 32 less the trailing zero bits of the mask; 0 for a zero mask.
int MaskPrefixLength(uint32_t mask);
