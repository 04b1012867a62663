// The client's removal of objects: a deletion queued behind the others a
// client asked for and answered once its rows are gone, and a node's
// decommissioning until an expiration time.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleDeleteObject(ClientSession &session, const OVCPMessage &request);
void HandleDecommissionNode(ClientSession &session, const OVCPMessage &request);
