#include "event-builder.h"
#include "ovcore-objects.h"

EventBuilder &EventBuilder::param(const wchar_t *, const wchar_t *)
{
   return *this;
}

bool EventBuilder::post()
{
   return true;
}

uint32_t GetSystemEventSourceId()
{
   return (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode;
}
