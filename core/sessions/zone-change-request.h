// The client's move of a node or a cluster into another zone. A node may
// not take its address into a zone where that address is already known,
// nor into one the user may not read.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleChangeObjectZone(ClientSession &session, const OVCPMessage &request);
