// The ad-hoc topology maps a client asks for around one object: layer 2,
// IP, OSPF and the internal communication of a data collection target.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleQueryL2Topology(ClientSession &session, const OVCPMessage &request);
void HandleQueryIPTopology(ClientSession &session, const OVCPMessage &request);
void HandleQueryOSPFTopology(ClientSession &session, const OVCPMessage &request);
void HandleQueryInternalCommunicationTopology(ClientSession &session, const OVCPMessage &request);
