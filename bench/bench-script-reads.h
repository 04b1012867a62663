// The driver of the benchmarks that read attributes from scripts beside
// Lua 5.4: each case's OVSL loop runs in a server VM, then the same loop in
// Lua called with a userdata whose metatable's __index is the benchmark's
// C function, in alternating blocks; each case's figure is the median of
// the blocks' thread CPU time per read, and the goal is every OVSL case
// within 2x Lua's time.
#pragma once

#include "bench-cpu-time.h"

#include <ovcore-objects-netobj.h>
#include <ovcore-script-objects-vm.h>

#include <ovsl-compiler.h>
#include <ovsl-vm.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

struct ScriptReadCase
{
   const char *name;
   const wchar_t *ovsl; // a loop of a million reads
   const char *lua;     // the same loop on the userdata passed as "..."
   std::shared_ptr<NetObj> object; // $object of the VM; may be null
   std::vector<double> ovslSeconds;
   std::vector<double> luaSeconds;
};

// What a __index function reads: the target given to RunScriptReadCases.
template <typename T> const T &ScriptReadTarget(lua_State *L)
{
   return *static_cast<const T *>(*static_cast<void **>(lua_touserdata(L, 1)));
}

inline double MedianOf(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   return values[values.size() / 2];
}

// Prepare (may be empty) adds the globals the OVSL loops read; the exit
// code of main.
inline int RunScriptReadCases(std::vector<ScriptReadCase> &cases, lua_CFunction index, void *luaTarget,
                              const std::function<void(OVSL_VM *)> &prepare, int blocks = 5)
{
   std::vector<std::unique_ptr<OVSL_Program>> programs;
   for (const ScriptReadCase &c : cases)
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
   luaL_newmetatable(L, "Target");
   lua_pushcfunction(L, index);
   lua_setfield(L, -2, "__index");
   lua_pop(L, 1);

   for (int block = 0; block < blocks; block++)
   {
      for (size_t i = 0; i < cases.size(); i++)
      {
         double start = ThreadCpuSeconds();
         ScriptVMHandle handle = CreateServerScriptVM(programs[i].get(), cases[i].object, nullptr);
         std::unique_ptr<OVSL_VM> vm(handle.vm);
         if (handle.isValid() && prepare)
            prepare(vm.get());
         if (!handle.isValid() || !vm->run())
         {
            fprintf(stderr, "%s: the script failed\n", cases[i].name);
            lua_close(L);
            return 1;
         }
         cases[i].ovslSeconds.push_back(ThreadCpuSeconds() - start);

         start = ThreadCpuSeconds();
         bool ran = (luaL_loadstring(L, cases[i].lua) == LUA_OK);
         if (ran)
         {
            *static_cast<void **>(lua_newuserdata(L, sizeof(void *))) = luaTarget;
            luaL_setmetatable(L, "Target");
            ran = (lua_pcall(L, 1, 0, 0) == LUA_OK);
         }
         if (!ran)
         {
            fprintf(stderr, "%s: Lua failed: %s\n", cases[i].name, lua_tostring(L, -1));
            lua_close(L);
            return 1;
         }
         cases[i].luaSeconds.push_back(ThreadCpuSeconds() - start);
      }
   }
   lua_close(L);

   for (const ScriptReadCase &c : cases)
   {
      double ovsl = MedianOf(c.ovslSeconds);
      double lua = MedianOf(c.luaSeconds);
      printf("%-22s OVSL %7.1f ns/read  Lua %7.1f ns/read  ratio %.2f (goal <= 2: %s)\n", c.name, ovsl * 1000, lua * 1000, ovsl / lua,
             (ovsl / lua <= 2) ? "met" : "MISSED");
   }
   return 0;
}
