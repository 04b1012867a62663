// A VM for a library script by name, run once and deleted, with 5,000
// scripts in the library (each iteration asks for the next name, so the
// lookup meets every position), beside Lua 5.4 making a fresh state with its
// libraries, loading an empty chunk and calling it. The same VM made from
// the compiled program, without the name lookup, shows what the lookup
// costs. The loops run in one process, interleaved; the summary prints the
// ratios of the medians.
#include "bench-core-main.h"
#include "bench-median-reporter.h"

#include <ovcore-script-env-server.h>
#include <ovcore-script-objects-vm.h>
#include <ovcore-script-objects.h>

#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovtypes.h>
#include <ovuuid.h>

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int LIBRARY_SCRIPTS = 5000;
constexpr int RUNS_PER_ITERATION = 1000;

std::vector<std::wstring> &ScriptNames()
{
   static std::vector<std::wstring> names;
   return names;
}

void LoadLibrary()
{
   OVSL_ServerEnv env;
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   for (int i = 0; i < LIBRARY_SCRIPTS; i++)
   {
      ScriptNames().push_back(L"Bench::Script" + std::to_wstring(i));
      library->addScript(new OVSL_LibraryScript(i + 1, uuid::generate(), ScriptNames().back().c_str(), MemCopyStringW(L"return 0;"), &env));
   }
   library->unlock();
}

void ServerLibraryVM(benchmark::State &state)
{
   size_t next = 0;
   for (auto _ : state)
   {
      for (int i = 0; i < RUNS_PER_ITERATION; i++)
      {
         ScriptVMHandle handle = CreateServerScriptVM(ScriptNames()[next].c_str(), nullptr, nullptr);
         next = (next + 1) % ScriptNames().size();
         if (!handle.isValid() || !handle.vm->run())
         {
            state.SkipWithError("a library script did not run");
            delete handle.vm;
            return;
         }
         delete handle.vm;
      }
   }
}

void ServerProgramVM(benchmark::State &state)
{
   std::unique_ptr<OVSL_Program> program(CompileServerScript(L"return 0;", L"Benchmark", nullptr, 0, L"Bench::Program"));
   for (auto _ : state)
   {
      for (int i = 0; i < RUNS_PER_ITERATION; i++)
      {
         ScriptVMHandle handle = CreateServerScriptVM(program.get(), nullptr, nullptr);
         if (!handle.isValid() || !handle.vm->run())
         {
            state.SkipWithError("the program did not run");
            delete handle.vm;
            return;
         }
         delete handle.vm;
      }
   }
}

void *LuaAllocate(void *, void *block, size_t, size_t size)
{
   if (size == 0)
   {
      free(block);
      return nullptr;
   }
   return realloc(block, size);
}

void LuaFreshState(benchmark::State &state)
{
   for (auto _ : state)
   {
      for (int i = 0; i < RUNS_PER_ITERATION; i++)
      {
         lua_State *L = lua_newstate(LuaAllocate, nullptr);
         luaL_openlibs(L);
         bool ok = (luaL_loadstring(L, "") == LUA_OK) && (lua_pcall(L, 0, 0, 0) == LUA_OK);
         lua_close(L);
         if (!ok)
         {
            state.SkipWithError("the empty chunk did not run");
            return;
         }
      }
   }
}

void Summary(const MedianTimeReporter &reporter)
{
   double server = reporter.median("server library VM");
   double program = reporter.median("server program VM");
   double lua = reporter.median("Lua 5.4 fresh state");
   if (server <= 0 || program <= 0 || lua <= 0)
      return;
   double ratio = server / lua;
   printf("library VM / Lua fresh state %.2f (goal <= 2: %s)\n", ratio, (ratio <= 2) ? "met" : "MISSED");
   printf("program VM / Lua fresh state %.2f\n", program / lua);
}
} // namespace

int BenchMain(int argc, char **argv)
{
   LoadLibrary();
   return RunMedianCases(argc, argv, {{"server library VM", ServerLibraryVM}, {"server program VM", ServerProgramVM}, {"Lua 5.4 fresh state", LuaFreshState}}, 10, 5, Summary);
}
