// libovsnmp: SNMP v1, v2c and v3 with USM. This header gathers the public
// headers of the library for callers that want all of it.
#pragma once
#include <ovsnmp-codes.h>
#include <ovsnmp-ber.h>
#include <ovsnmp-oid.h>
#include <ovsnmp-variable.h>
#include <ovsnmp-security.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-transport.h>
#include <ovsnmp-read-ahead.h>
#include <ovsnmp-request.h>
#include <ovsnmp-mib.h>
