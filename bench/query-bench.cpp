// An object query whose script keeps the objects with one value of a custom
// attribute, over 100,000 containers made as the server makes its objects
// (in the objects' own memory), beside the same filter written in
// Lua 5.4 as a function called for each of 100,000 records holding the same
// attribute (goal: within 4x Lua's time). Both run in the same command; the
// Lua side times its own passes, so its start-up is not counted.
#include <ovcore-classes-container.h>
#include <ovcore-objects-memory.h>
#include <ovcore-script-objects-query.h>
#include <ovcore-objects-insert.h>

#include <benchmark/benchmark.h>
#include <ovsrvflags.h>

#include <cstdio>
#include <string>

namespace
{
constexpr int OBJECT_COUNT = 100000;
constexpr int LUA_PASSES = 20;
// Ranks run 0 to 6 from the first object, so rank 3 is this many.
constexpr int SELECTED_COUNT = (OBJECT_COUNT + 3) / 7;

void BuildObjects()
{
   static bool built = false;
   if (built)
      return;
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   for (int i = 0; i < OBJECT_COUNT; i++)
   {
      auto object = MakeObject<Container>(L"box");
      NetObjInsert(object, true, false);
      object->setCustomAttribute(L"rank", SharedString(std::to_wstring(i % 7).c_str()), 0, StateChange::SET);
   }
   built = true;
}

void QueryWithScriptFilter(benchmark::State &state)
{
   BuildObjects();
   for (auto _ : state)
   {
      wchar_t error[256];
      ObjectArray<ObjectQueryResult> *rows =
          QueryObjects(L"return rank == \"3\";", 0, 0, error, 256, nullptr, false, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr);
      if (rows == nullptr || rows->size() != SELECTED_COUNT)
         state.SkipWithError("unexpected query result");
      delete rows;
   }
}

// Seconds of one filter pass, measured inside the Lua process.
double LuaPassSeconds()
{
   std::string program = "local records = {}\n"
                         "for i = 0, " + std::to_string(OBJECT_COUNT - 1) + " do records[#records + 1] = { id = i, rank = tostring(i % 7) } end\n"
                         "local function filter(r) return r.rank == \"3\" end\n"
                         "local start = os.clock()\n"
                         "for pass = 1, " + std::to_string(LUA_PASSES) + " do\n"
                         "  local selected = {}\n"
                         "  for _, r in ipairs(records) do if filter(r) then selected[#selected + 1] = r end end\n"
                         "  assert(#selected == " + std::to_string(SELECTED_COUNT) + ")\n"
                         "end\n"
                         "print((os.clock() - start) / " + std::to_string(LUA_PASSES) + ")\n";
   std::string command = "lua5.4 -e '" + program + "'";
   FILE *lua = popen(command.c_str(), "r");
   double seconds = -1;
   if (lua != nullptr)
   {
      if (fscanf(lua, "%lf", &seconds) != 1)
         seconds = -1;
      pclose(lua);
   }
   return seconds;
}

void LuaFilter(benchmark::State &state)
{
   for (auto _ : state)
   {
      double seconds = LuaPassSeconds();
      if (seconds < 0)
         state.SkipWithError("lua5.4 did not run");
      state.SetIterationTime(seconds);
   }
}
} // namespace

BENCHMARK(QueryWithScriptFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(LuaFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
