// Events a client posts on an object, and wake-on-LAN of a node or an
// interface at a client's request.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleOnTrap(ClientSession &session, const OVCPMessage &request);
void HandleOnWakeUpNode(ClientSession &session, const OVCPMessage &request);
