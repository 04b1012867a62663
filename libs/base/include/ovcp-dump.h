// The text of a message for debug dumps ("Message dump:\n%s"): its header and
// each field, with the values of secret-carrying fields masked. Messages of
// the codes that carry secrets as a whole (logins, passwords, keys,
// credential lists, agent configuration files) are never dumped: callers ask
// OVCPMayDumpMessage first.
#pragma once

#include "ovcp.h"
#include "ovstring.h"

// False for the codes whose messages must never appear in a log.
bool OVCPMayDumpMessage(uint16_t code);
// Whether the value of this field is replaced by "********" in dumps.
bool OVCPIsMaskedDumpField(uint32_t fieldId);

String OVCPDumpMessage(const OVCPMessage &msg);
// A block in wire form (possibly compressed), read as the given protocol version.
String OVCPDumpMessage(const OVCP_MESSAGE *msg, int version);
