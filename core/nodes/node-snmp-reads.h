// What the node's SNMP reads share: the data collection error of an SNMP
// library result, and the transport a read goes over.
#pragma once

#include "ovcore-datacoll-error.h"

#include <cstdint>

// 0 success; 2, 6 and 8 (the request names nothing the agent has)
// NOT_SUPPORTED; 9 (the agent answered with an error) COLLECTION_ERROR;
// every other failure COMM_ERROR.
DataCollectionError DataCollectionErrorFromSnmp(uint32_t snmpError);
