// The text identity of an LLDP chassis or port, the same for a device
// whether its own MIB or a neighbour's remote table reports it:
// "<subtype>@" followed by the identifier's bytes in hexadecimal (a MAC
// address given as text or padded with zero bytes counts as its six
// bytes); and the local port table a device reports.
#pragma once

#include <ovarray.h>
#include <ovstring.h>

#include <cstddef>
#include <cstdint>

class Node;
class SNMP_Transport;

String BuildLLDPId(int subtype, const uint8_t *id, size_t length);

// The subtype names of chassis and port IDs; "unknown" outside 1 to 7.
const wchar_t *LLDPChassisIdSubtypeName(uint32_t subtype);
const wchar_t *LLDPPortIdSubtypeName(uint32_t subtype);

// One port of a device's LLDP local port table.
struct LLDP_LOCAL_PORT_INFO
{
   uint32_t ifIndex;    // 0 when no interface of the node matches
   uint32_t portNumber; // lldpLocPortNum, or the ifIndex instance of LLDP-V2-MIB
   uint32_t localIdSubtype;
   uint8_t localId[256];
   size_t localIdLength;
   wchar_t ifDescr[192]; // "###error###" when it could not be read
};
