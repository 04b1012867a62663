// A client's comments on an object and the object's responsible users,
// each editable with the modify right or with its own narrower right.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleUpdateObjectComments(ClientSession &session, const OVCPMessage &request);
void HandleUpdateResponsibleUsers(ClientSession &session, const OVCPMessage &request);
