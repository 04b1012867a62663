// Changes of one object from a client: its properties through the object's
// own message parser, its management status and its maintenance mode. A
// refusal leaves the object as it was; an accepted change of properties is
// answered once it is in the database.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleModifyObject(ClientSession &session, const OVCPMessage &request);
void HandleChangeObjectMgmtStatus(ClientSession &session, const OVCPMessage &request);
void HandleEnterMaintenanceMode(ClientSession &session, const OVCPMessage &request);
void HandleLeaveMaintenanceMode(ClientSession &session, const OVCPMessage &request);
