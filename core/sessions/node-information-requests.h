// What a client shows of one node or object: VLANs, paths between two
// nodes, the component tree and device view, inventories, Windows
// performance objects, the host's user sessions, wireless stations, a
// subnet's address map, a user's effective rights and the status
// explanation. Each handler checks read access and lets the object's own
// writer fill the reply.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetVlans(ClientSession &session, const OVCPMessage &request);
void HandleGetNetworkPath(ClientSession &session, const OVCPMessage &request);
void HandleGetL2NetworkPath(ClientSession &session, const OVCPMessage &request);
void HandleGetNodeComponents(ClientSession &session, const OVCPMessage &request);
void HandleGetDeviceView(ClientSession &session, const OVCPMessage &request);
void HandleGetNodeSoftware(ClientSession &session, const OVCPMessage &request);
void HandleGetNodeHardware(ClientSession &session, const OVCPMessage &request);
void HandleGetWinPerfObjects(ClientSession &session, const OVCPMessage &request);
void HandleGetUserSessions(ClientSession &session, const OVCPMessage &request);
void HandleGetWirelessStations(ClientSession &session, const OVCPMessage &request);
void HandleGetSubnetAddressMap(ClientSession &session, const OVCPMessage &request);
void HandleGetEffectiveRights(ClientSession &session, const OVCPMessage &request);
void HandleGetStatusExplanation(ClientSession &session, const OVCPMessage &request);
