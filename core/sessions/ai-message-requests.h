// AI messages addressed to the user: listed, marked read, approved (which
// starts the task a message proposes), rejected and deleted as the message
// service allows.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetAIMessages(ClientSession &session, const OVCPMessage &request);
void HandleSetAIMessageStatus(ClientSession &session, const OVCPMessage &request);
void HandleDeleteAIMessage(ClientSession &session, const OVCPMessage &request);
