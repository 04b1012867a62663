// The SNMP trap mappings as a client lists, creates, changes and deletes
// them; every request needs the trap configuration right.
#pragma once

class ClientSession;
class OVCPMessage;

// operation: 1 create, 2 modify, 3 delete.
void HandleEditTrap(ClientSession &session, const OVCPMessage &request, int operation);
void HandleSendAllTraps(ClientSession &session, const OVCPMessage &request);
void HandleSendAllTraps2(ClientSession &session, const OVCPMessage &request);
