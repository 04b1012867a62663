#include "ovcore-events.h"

bool InitActions()
{
   return true;
}

void ShutdownActions() {}

void UpdateChannelNameInActions(const wchar_t *, const wchar_t *) {}

void InitEventForwarders() {}

void ShutdownEventForwarders() {}
