// The named parameters of an event the event observer saw, and its
// callback run as event processing runs it.
#pragma once

#include "netobj-test-observers.h"

#include <ovcore-events-event.h>
#include <ovjson.h>

#include <memory>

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

// On an event that event processing gave that severity and message.
inline void RunCallback(const PostedEvent &event, int severity, const wchar_t *message)
{
   json_t *json = json_pack("{s:I,s:I,s:i,s:s,s:I,s:i,s:i,s:i,s:i,s:o,s:n}", "id", static_cast<json_int_t>(event.id), "rootId",
                            static_cast<json_int_t>(0), "code", static_cast<int>(event.code), "name", "", "timestamp",
                            static_cast<json_int_t>(0), "source", static_cast<int>(event.sourceObjectId), "zone", 0, "dci",
                            static_cast<int>(event.dciId), "severity", severity, "message", json_string_w(message), "tag");
   std::unique_ptr<Event> processed(Event::createFromJson(json));
   json_decref(json);
   event.callback(processed.get());
}
