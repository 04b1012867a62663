// Attribute reads of an event from scripts: a million reads each of
// $event->severity, $event->$3 and $event->someParam on an event of twenty
// named parameters, in one script run per case (the loop in the script).
// In the same run, in alternating blocks, the same reads in Lua 5.4 of a
// userdata whose __index (a C function) answers the same three kinds of
// name from the same event. Each case's figure is the median of five
// blocks of thread CPU time; goal: every OVSL case within 2x Lua's time.
#include <ovcore-events-event.h>
#include <ovcore-script-objects-event.h>
#include <ovcore-script-objects-vm.h>

#include <ovsl-compiler.h>
#include <ovsl-vm.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int BLOCKS = 5;
constexpr int PARAMETERS = 20;

double ThreadSeconds()
{
   timespec ts;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
   return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

// The Lua side's __index: the same three kinds of name as the Event class.
int EventIndex(lua_State *L)
{
   const Event &event = **static_cast<Event **>(lua_touserdata(L, 1));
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

struct Case
{
   const char *name;
   const wchar_t *ovsl;
   const char *lua;
   std::vector<double> ovslSeconds;
   std::vector<double> luaSeconds;
};

bool RunOVSL(const OVSL_Program *program, Event *event)
{
   ScriptVMHandle handle = CreateServerScriptVM(program, nullptr, nullptr);
   if (!handle.isValid())
      return false;
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   SetEventScriptGlobal(vm.get(), event);
   return vm->run();
}

bool RunLua(lua_State *L, const char *source, Event *event)
{
   if (luaL_loadstring(L, source) != LUA_OK)
      return false;
   auto cell = static_cast<Event **>(lua_newuserdata(L, sizeof(Event *)));
   *cell = event;
   luaL_setmetatable(L, "Event");
   return lua_pcall(L, 1, 0, 0) == LUA_OK;
}
} // namespace

int main()
{
   Event event;
   event.setSeverity(3);
   for (int i = 1; i <= PARAMETERS; i++)
      event.addParameter((i == PARAMETERS) ? L"someParam" : (L"name" + std::to_wstring(i)).c_str(),
                         (L"value" + std::to_wstring(i)).c_str());

   Case cases[] = {
       {"$event->severity", L"for (i = 0; i < 1000000; i++) x = $event->severity;",
        "local e = ...; local x; for i = 1, 1000000 do x = e.severity end"},
       {"$event->$3", L"for (i = 0; i < 1000000; i++) x = $event->$3;", "local e = ...; local x; for i = 1, 1000000 do x = e[\"$3\"] end"},
       {"$event->someParam", L"for (i = 0; i < 1000000; i++) x = $event->someParam;",
        "local e = ...; local x; for i = 1, 1000000 do x = e.someParam end"},
   };
   std::vector<std::unique_ptr<OVSL_Program>> programs;
   for (const Case &c : cases)
   {
      OVSL_CompilationDiagnostic diagnostic;
      programs.emplace_back(OVSLCompile(c.ovsl, nullptr, &diagnostic));
      if (programs.back() == nullptr)
      {
         fprintf(stderr, "%s: %ls\n", c.name, diagnostic.errorText.cstr());
         return 1;
      }
   }
   lua_State *L = luaL_newstate();
   luaL_openlibs(L);
   luaL_newmetatable(L, "Event");
   lua_pushcfunction(L, EventIndex);
   lua_setfield(L, -2, "__index");
   lua_pop(L, 1);

   for (int block = 0; block < BLOCKS; block++)
   {
      for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
      {
         double start = ThreadSeconds();
         if (!RunOVSL(programs[i].get(), &event))
         {
            fprintf(stderr, "%s: the script failed\n", cases[i].name);
            return 1;
         }
         cases[i].ovslSeconds.push_back(ThreadSeconds() - start);
         start = ThreadSeconds();
         if (!RunLua(L, cases[i].lua, &event))
         {
            fprintf(stderr, "%s: Lua failed: %s\n", cases[i].name, lua_tostring(L, -1));
            return 1;
         }
         cases[i].luaSeconds.push_back(ThreadSeconds() - start);
      }
   }
   lua_close(L);

   for (const Case &c : cases)
   {
      double ovsl = Median(c.ovslSeconds);
      double lua = Median(c.luaSeconds);
      printf("%-20s OVSL %7.1f ns/read  Lua %7.1f ns/read  ratio %.2f (goal <= 2: %s)\n", c.name, ovsl * 1000, lua * 1000, ovsl / lua,
             (ovsl / lua <= 2) ? "met" : "MISSED");
   }
   return 0;
}
