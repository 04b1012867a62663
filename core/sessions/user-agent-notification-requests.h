// Clients that list, create and recall the notifications of the user
// support application. A notification is created only when the user may
// read every object it is aimed at and the target list fits its column.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetUserAgentNotification(ClientSession &session, const OVCPMessage &request);
void HandleAddUserAgentNotification(ClientSession &session, const OVCPMessage &request);
void HandleRecallUserAgentNotification(ClientSession &session, const OVCPMessage &request);
