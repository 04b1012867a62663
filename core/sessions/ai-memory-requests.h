// Users read, create, change and delete the AI assistant's memory entries
// as the memory service allows them; these handlers map fields and audit.
#pragma once

class ClientSession;
class OVCPMessage;

void HandleGetAiMemory(ClientSession &session, const OVCPMessage &request);
void HandleModifyAiMemoryEntry(ClientSession &session, const OVCPMessage &request);
void HandleDeleteAiMemoryEntry(ClientSession &session, const OVCPMessage &request);
