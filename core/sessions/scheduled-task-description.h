// The description of a scheduled task in the audit records of the task
// requests.
#pragma once

#include <cstdint>
#include <string>

class OVCPMessage;

// "with handler H for object NAME [ID]", or "with handler H" for object ID
// 0; the name is "<unknown>" when no such object exists.
std::wstring BuildScheduledTaskDescription(const wchar_t *handlerId, uint32_t objectId);
// The same from an add or update request, followed by its schedule or, for
// a one-time task, its execution time.
std::wstring BuildScheduledTaskDescription(const OVCPMessage &request);
