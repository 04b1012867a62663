// Where a device is plugged in, asked by object, by IP address or by MAC
// address, and which nodes carry a host name. The connection point itself
// comes from the layer-2 topology; these handlers pick the address to look
// for and the local end, and lay out the answer.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleFindNodeConnection(ClientSession &session, const OVCPMessage &request);
void HandleFindIpAddress(ClientSession &session, const OVCPMessage &request);
void HandleFindMacAddress(ClientSession &session, const OVCPMessage &request);
void HandleFindHostname(ClientSession &session, const OVCPMessage &request);
