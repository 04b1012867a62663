// Attribute reads of an event from scripts: a million reads each of
// $event->severity, $event->$3 and $event->someParam on an event of twenty
// named parameters, in one script run per case (the loop in the script).
// In the same run, in alternating blocks, the same reads in Lua 5.4 of a
// userdata whose __index (a C function) answers the same three kinds of
// name from the same event. Each case's figure is the median of five
// blocks of thread CPU time; goal: every OVSL case within 2x Lua's time.
#include "bench-core-main.h"
#include "bench-script-reads.h"

#include <ovcore-events-event-script.h>
#include <ovcore-events-event.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
constexpr int PARAMETERS = 20;

// The Lua side's __index: the same three kinds of name as the Event class.
int EventIndex(lua_State *L)
{
   const Event &event = ScriptReadTarget<Event>(L);
   const char *name = lua_tostring(L, 2);
   if (strcmp(name, "severity") == 0)
   {
      lua_pushinteger(L, event.getSeverity());
      return 1;
   }
   const EventParameters &parameters = event.getParameters();
   if (name[0] == '$')
   {
      int position = atoi(name + 1);
      if ((position > 0) && (position <= parameters.size()))
      {
         std::wstring value = parameters.getValue(position - 1);
         lua_pushstring(L, std::string(value.begin(), value.end()).c_str());
         return 1;
      }
   }
   wchar_t wide[128];
   mbstowcs(wide, name, 127);
   int index = parameters.indexOfNameIgnoreCase(wide);
   if (index < 0)
      return 0;
   std::wstring value = parameters.getValue(index);
   lua_pushstring(L, std::string(value.begin(), value.end()).c_str());
   return 1;
}
} // namespace

int BenchMain(int, char **)
{
   Event event;
   event.setSeverity(3);
   for (int i = 1; i <= PARAMETERS; i++)
      event.addParameter((i == PARAMETERS) ? L"someParam" : (L"name" + std::to_wstring(i)).c_str(),
                         (L"value" + std::to_wstring(i)).c_str());

   std::vector<ScriptReadCase> cases = {
       {"$event->severity", L"for (i = 0; i < 1000000; i++) x = $event->severity;",
        "local e = ...; local x; for i = 1, 1000000 do x = e.severity end", nullptr},
       {"$event->$3", L"for (i = 0; i < 1000000; i++) x = $event->$3;", "local e = ...; local x; for i = 1, 1000000 do x = e[\"$3\"] end",
        nullptr},
       {"$event->someParam", L"for (i = 0; i < 1000000; i++) x = $event->someParam;",
        "local e = ...; local x; for i = 1, 1000000 do x = e.someParam end", nullptr},
   };
   return RunScriptReadCases(cases, EventIndex, &event, [&](OVSL_VM *vm) { SetEventScriptGlobal(vm, &event); });
}
