// The server's address lists read and replaced whole by clients with the
// server configuration right, and the reset of the discovery poller.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetAddrList(ClientSession &session, const OVCPMessage &request);
void HandleSetAddrList(ClientSession &session, const OVCPMessage &request);
void HandleResetComponent(ClientSession &session, const OVCPMessage &request);
