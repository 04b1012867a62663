// Users with the AI assistant right talk to the assistant: chats of their
// own, optionally bound to an incident whose object they may read, and
// one-shot comments on alarms they may see. The exchange with the assistant
// runs in the handler's thread.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleQueryAiAssistant(ClientSession &session, const OVCPMessage &request);
void HandleCreateAiAssistantChat(ClientSession &session, const OVCPMessage &request);
void HandleClearAiAssistantChat(ClientSession &session, const OVCPMessage &request);
void HandleDeleteAiAssistantChat(ClientSession &session, const OVCPMessage &request);
void HandleRequestAiAssistantComment(ClientSession &session, const OVCPMessage &request);
void HandleAiQuestionResponse(ClientSession &session, const OVCPMessage &request);
