// libovsnmp: SNMP v1, v2c and v3 with USM. This header gathers the public
// headers of the library for callers that want all of it.
#pragma once
#include "ovsnmp-mib.h"
