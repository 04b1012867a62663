// What the node's SNMP reads share: the data collection error of an SNMP
// library result, the transport a read goes over and the version names.
#pragma once

#include "ovcore-datacoll-error.h"

#include <ovsnmp-codes.h>

#include <cstdint>

// "1", "2c", "3", or "unknown" for another code.
const wchar_t *SnmpVersionText(SNMP_Version version);

// 0 success; 2, 6 and 8 (the request names nothing the agent has)
// NOT_SUPPORTED; 9 (the agent answered with an error) COLLECTION_ERROR;
// every other failure COMM_ERROR.
DataCollectionError DataCollectionErrorFromSnmp(uint32_t snmpError);
