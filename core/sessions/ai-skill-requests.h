// The assistant's skills and functions, read with the assistant or AI
// configuration right, and their disabled list, changed with the AI
// configuration right.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetAiSkillsAndFunctions(ClientSession &session, const OVCPMessage &request);
void HandleModifyAiDisabledList(ClientSession &session, const OVCPMessage &request);
