// The named parameters of an event the event observer saw.
#pragma once

#include "netobj-test-observers.h"

#include <cwchar>
#include <string>
#include <vector>

// "<none>" when the event has no such parameter.
inline std::wstring Parameter(const PostedEvent &event, const wchar_t *name)
{
   for (size_t i = 0; i < event.parameterNames.size(); i++)
   {
      if (wcscmp(event.parameterNames[i].cstr(), name) == 0)
         return event.parameterValues[i].cstr();
   }
   return L"<none>";
}

inline std::vector<std::wstring> ParameterNames(const PostedEvent &event)
{
   std::vector<std::wstring> names;
   for (const String &name : event.parameterNames)
      names.push_back(name.cstr());
   return names;
}
