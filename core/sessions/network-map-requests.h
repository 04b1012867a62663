// The network map requests of clients: a copy of a map, elements moved by
// the client, nodes linked by their topology, and the vendors of MAC
// addresses that a map shows. The map does the work; these check the
// rights, audit and answer.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleCloneNetworkMap(ClientSession &session, const OVCPMessage &request);
void HandleUpdateNetworkMapElementLocaiton(ClientSession &session, const OVCPMessage &request);
void HandleAutoConnectNetworkMapNodes(ClientSession &session, const OVCPMessage &request);
void HandleFindVendorByMac(ClientSession &session, const OVCPMessage &request);
