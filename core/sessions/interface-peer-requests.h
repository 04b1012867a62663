// The link-layer peers an operator sets or clears by hand: both interfaces
// must be changeable, and clearing one side clears the other.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleUpdatePeerInterface(ClientSession &session, const OVCPMessage &request);
void HandleClearPeerInterface(ClientSession &session, const OVCPMessage &request);
