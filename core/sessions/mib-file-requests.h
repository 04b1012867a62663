// The client's requests on the server's compiled MIB file: its build time and size, from which a
// client decides whether its own copy is current, and the file itself.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetMIBTimestamp(ClientSession &session, const OVCPMessage &request);
// Answers with the file-data messages alone.
void HandleGetMIBFile(ClientSession &session, const OVCPMessage &request);
