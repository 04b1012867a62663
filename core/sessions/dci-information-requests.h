// The small questions clients ask about items: their names, thresholds, the
// events they may raise and the items of an object's performance tab.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleResolveDCINames(ClientSession &session, const OVCPMessage &request);
void HandleSendDCIThresholds(ClientSession &session, const OVCPMessage &request);
void HandleGetRelatedEventList(ClientSession &session, const OVCPMessage &request);
void HandleGetPerfTabDCIList(ClientSession &session, const OVCPMessage &request);
