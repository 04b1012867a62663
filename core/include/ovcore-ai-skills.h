// The skills and functions the AI assistant offers, and the list of those an
// administrator disabled. Until the assistant is built none is registered;
// the disabled list is kept in memory for the server's run.
//
// Thread-safety: any thread.
#pragma once

class OVCPMessage;

// The count in VID_NUM_ELEMENTS; nothing else while none is registered.
void FillAISkillsAndFunctionsMessage(OVCPMessage *message);
// type is 'F' (function) or 'S' (skill); false when the list cannot be saved.
bool AddAIDisabledItem(wchar_t type, const wchar_t *name);
bool RemoveAIDisabledItem(wchar_t type, const wchar_t *name);
