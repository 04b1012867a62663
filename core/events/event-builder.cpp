#include "event-builder.h"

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
   return 0;
}
