// What drivers that serve metrics from SNMP objects share.
#pragma once

#include <ovsnmp-oid.h>
#include <ovsrvndd.h>

#include <cstddef>

class SNMP_Transport;

// The object's value as text into buffer (size in characters):
// NDD_METRIC_SUCCESS, or NDD_METRIC_COMM_ERROR when the GET fails.
uint32_t ReadMetricText(SNMP_Transport *transport, const SNMP_ObjectId &oid, wchar_t *buffer, size_t size);
