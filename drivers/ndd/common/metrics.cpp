// Metric values read from SNMP objects.
#include "ndd-metrics.h"

#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>

uint32_t ReadMetricText(SNMP_Transport *transport, const SNMP_ObjectId &oid, wchar_t *buffer, size_t size)
{
   return (SnmpGetEx(transport, nullptr, oid.value(), oid.length(), buffer, size * sizeof(wchar_t), SG_STRING_RESULT) == SNMP_ERR_SUCCESS)
             ? NDD_METRIC_SUCCESS
             : NDD_METRIC_COMM_ERROR;
}
