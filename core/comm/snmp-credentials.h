// The SNMP credentials stored for a zone, read for the settings check.
#pragma once

#include <ovsnmp.h>

#include <memory>
#include <vector>

// The SNMPv3 users of the zone and of every zone (-1), in stored order.
// A database error gives an empty list and a debug line that names the
// address being checked.
std::vector<std::unique_ptr<SNMP_SecurityContext>> ReadUsmCredentials(int32_t zoneUIN, const wchar_t *addressText);
