// The connection history a client with the network search right reads.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetConnectionHistory(ClientSession &session, const OVCPMessage &request);
