// Event templates by code and name. No template is loaded until event
// templates are built, so every look-up finds none.
#include "ovcore-events.h"

#include <cwchar>

std::shared_ptr<EventTemplate> FindEventTemplateByCode(uint32_t)
{
   return nullptr;
}

uint32_t EventCodeFromName(const wchar_t *, uint32_t defaultCode)
{
   return defaultCode;
}

bool EventNameFromCode(uint32_t, wchar_t *buffer)
{
   wcscpy(buffer, L"UNKNOWN_EVENT");
   return false;
}
