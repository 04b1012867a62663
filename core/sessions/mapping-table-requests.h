// Clients that list, read, change and delete mapping tables; the tables
// belong to their registry, these requests hold the right to change them,
// audit the changes in the session's name and tell every session of them.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleListMappingTables(ClientSession &session, const OVCPMessage &request);
void HandleGetMappingTable(ClientSession &session, const OVCPMessage &request);
void HandleUpdateMappingTable(ClientSession &session, const OVCPMessage &request);
void HandleDeleteMappingTable(ClientSession &session, const OVCPMessage &request);
