// The registry of the server's present components ("CORE" and what the
// modules add), which clients learn from the server information.
//
// Thread-safety: filled during start-up only and read without a lock
// afterwards.
#pragma once

class OVCPMessage;
struct json_t;

void RegisterComponent(const wchar_t *name);
bool IsComponentRegistered(const wchar_t *name);
// The names as a text list from VID_LIST_BASE_2, the count in VID_NUM_COMPONENTS.
void FillComponentsMessage(OVCPMessage *msg);
// A new JSON array of the names in registration order (the caller's).
json_t *ComponentsToJson();
