// What the client sessions put into object messages beyond the object's own
// fields: node credentials hidden from users who may not see them, and the
// holder of an address a modification was refused for.
#pragma once

#include <cstdint>

class InetAddress;
class NetObj;
class OVCPMessage;

// For a node whose user may not read its credentials (MayReadCredentials),
// writes "********" into every credential
// field of the message (agent secret, SNMP and SSH credentials, those of
// each additional SNMP agent), whether or not the object had set it; any
// other object or user leaves the message as it was.
void MaskObjectCredentials(OVCPMessage *msg, const NetObj &object, uint32_t userId);
// The same for a caller that already knows the user's rights on the object.
void MaskObjectCredentialsForRights(OVCPMessage *msg, const NetObj &object, uint64_t userRights);

// For a valid address, VID_VALUE = the name of the node that has it in the
// zone, else of the subnet that contains it, else an empty text; an invalid
// address leaves the message as it was.
void FillAddressConflictInfo(OVCPMessage *msg, int32_t zoneUIN, const InetAddress &address);
