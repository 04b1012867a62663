// Background AI agent tasks: users list and delete what the task service
// lets them see, and add tasks with the assistant or task management right.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetAiAgentTasks(ClientSession &session, const OVCPMessage &request);
void HandleAddAiAgentTask(ClientSession &session, const OVCPMessage &request);
void HandleDeleteAiAgentTask(ClientSession &session, const OVCPMessage &request);
