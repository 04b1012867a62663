// The text identity of an LLDP chassis, the same for a device whether its
// own MIB or a neighbour's remote table reports it: "<subtype>@" followed
// by the identifier, as text for the textual subtypes (chassis component,
// interface alias, interface name, locally assigned) and as hexadecimal
// bytes for the others; and the local port table a device reports.
#pragma once

#include <ovstring.h>

#include <cstddef>
#include <cstdint>

String BuildLLDPId(int subtype, const uint8_t *id, size_t length);

// One port of a device's LLDP local port table.
struct LLDP_LOCAL_PORT_INFO
{
   uint32_t ifIndex;
   uint32_t portNumber; // lldpLocPortNum
   uint32_t localIdSubtype;
   uint8_t localId[256];
   size_t localIdLen;
   wchar_t portDescription[192];
};
