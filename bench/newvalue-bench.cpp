// New values per second through a single-value item on one core: with no
// transformation, with a simple delta, and with a small transformation
// script ("return $1 * 8;", a fresh VM for every value). In the same run,
// in alternating timed blocks: the same values queued straight to the
// writers (the value and the raw value, as processing queues them; goal:
// plain processing at least 0.5 of that rate), and the same script in
// Lua 5.4 with a fresh state per value (the standard libraries opened and
// the precompiled chunk loaded into each; goal: the script case within 2x
// Lua's time). No writer runs, so on both sides the queued records are
// built and dropped, and no database time is counted. Beside the plain
// item, the same item with eight storage drivers registered that count what
// they are handed (goal: at least 0.5 of the plain item's rate).
#include "bench-core-main.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-writer.h>
#include <ovcore-dc-services-storage-driver.h>
#include <ovcore-dc-services.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>

#include <ovinetaddr.h>
#include <ovsrvflags.h>

#include <lua.hpp>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr int BLOCKS = 10;
constexpr int VALUES_PER_BLOCK = 20000;
constexpr int64_t BASE_MS = 1700000000000;
constexpr const char *LUA_SCRIPT = "return ... * 8";
constexpr int STORAGE_DRIVERS = 8;

double ThreadSeconds()
{
   timespec ts;
   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
   return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Values
{
   std::vector<std::wstring> wide;
   std::vector<std::string> narrow;
};

const Values &TheValues()
{
   static Values values = [] {
      Values v;
      for (int i = 0; i < VALUES_PER_BLOCK; i++)
      {
         std::string text = std::to_string(1000000 + i * 17);
         v.narrow.push_back(text);
         v.wide.push_back(std::wstring(text.begin(), text.end()));
      }
      return v;
   }();
   return values;
}

class Case
{
 public:
   virtual ~Case() = default;
   virtual const char *name() const = 0;
   // One block of values; the block number keeps timestamps rising.
   virtual bool run(int block) = 0;
   // Around each block, outside the timing; false when the block went wrong.
   virtual bool prepare() { return true; }
   virtual bool finish() { return true; }

   double seconds = 0;
};

Timestamp At(int block, int i)
{
   return Timestamp::fromMilliseconds(BASE_MS + (static_cast<int64_t>(block) * VALUES_PER_BLOCK + i) * 1000);
}

class WritersCase : public Case
{
 public:
   const char *name() const override { return "queued to the writers"; }
   bool run(int block) override
   {
      const Values &values = TheValues();
      for (int i = 0; i < VALUES_PER_BLOCK; i++)
      {
         const wchar_t *text = values.wide[i].c_str();
         int64_t ms = At(block, i).asMilliseconds();
         QueueRawDciDataUpdate(ms, 1, text, text, 0, false);
         QueueIDataInsert(ms, 7, 1, text, text, 0, nullptr);
      }
      return true;
   }
};

class ItemCase : public Case
{
 public:
   ItemCase(const char *label, const std::shared_ptr<Node> &node, uint32_t id, int dataType, int deltaMethod, const wchar_t *script)
       : m_label(label), m_item(id, L"Metric", DCI_ORIGIN_AGENT, dataType, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node)
   {
      m_item.setDeltaCalculation(deltaMethod);
      if (script != nullptr)
         m_item.setTransformationScript(script);
   }
   const char *name() const override { return m_label; }
   bool run(int block) override
   {
      const Values &values = TheValues();
      bool updateStatus;
      for (int i = 0; i < VALUES_PER_BLOCK; i++)
      {
         if (m_item.processNewValue(At(block, i), values.wide[i].c_str(), &updateStatus, false) != DCE_SUCCESS)
            return false;
      }
      return true;
   }

 private:
   const char *m_label;
   DCItem m_item;
};

// A store that only counts the item values it is handed.
class CountingDriver : public PerfDataStorageDriver
{
 public:
   const wchar_t *getName() override { return L"BENCHCOUNTER"; }
   bool saveDCItemValue(DCItem *, Timestamp, Timestamp, const wchar_t *) override
   {
      values++;
      return true;
   }

   std::atomic<int> values{0};
};

// The drivers stay registered for the whole run; the other cases run with
// the registry's flag clear, the one check a server without drivers makes.
class DriversCase : public ItemCase
{
 public:
   using ItemCase::ItemCase;
   bool registerDrivers()
   {
      for (int i = 0; i < STORAGE_DRIVERS; i++)
      {
         auto driver = new CountingDriver();
         if (!RegisterPerfDataStorageDriver(driver))
            return false;
         m_drivers.push_back(driver);
      }
      ClearServerFlag(AF_PERFDATA_STORAGE_DRIVER_LOADED);
      return true;
   }
   bool prepare() override
   {
      SetServerFlag(AF_PERFDATA_STORAGE_DRIVER_LOADED);
      return true;
   }
   // Every driver must have been handed every value of the block.
   bool finish() override
   {
      ClearServerFlag(AF_PERFDATA_STORAGE_DRIVER_LOADED);
      m_blocks++;
      bool complete = true;
      for (CountingDriver *driver : m_drivers)
         complete = complete && (driver->values == m_blocks * VALUES_PER_BLOCK);
      return complete;
   }

 private:
   std::vector<CountingDriver *> m_drivers; // owned by the registry
   int m_blocks = 0;
};

int WriteChunk(lua_State *, const void *data, size_t size, void *buffer)
{
   static_cast<std::string *>(buffer)->append(static_cast<const char *>(data), size);
   return 0;
}

class LuaCase : public Case
{
 public:
   LuaCase()
   {
      lua_State *L = luaL_newstate();
      luaL_loadstring(L, LUA_SCRIPT);
      lua_dump(L, WriteChunk, &m_chunk, 0);
      lua_close(L);
   }
   const char *name() const override { return "Lua 5.4, fresh state"; }
   bool run(int) override
   {
      const Values &values = TheValues();
      for (int i = 0; i < VALUES_PER_BLOCK; i++)
      {
         lua_State *L = luaL_newstate();
         luaL_openlibs(L);
         bool ok = luaL_loadbuffer(L, m_chunk.data(), m_chunk.size(), "transformation") == LUA_OK;
         lua_pushnumber(L, std::stod(values.narrow[i]));
         ok = ok && lua_pcall(L, 1, 1, 0) == LUA_OK && lua_tonumber(L, -1) > 0;
         lua_close(L);
         if (!ok)
            return false;
      }
      return true;
   }

 private:
   std::string m_chunk;
};

double Rate(const Case &c)
{
   return BLOCKS * VALUES_PER_BLOCK / c.seconds;
}
} // namespace

int BenchMain(int, char **)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto node = std::make_shared<Node>(L"host", InetAddress::parse(L"10.1.0.1"), 0);
   NetObjInsert(node, true, false);

   WritersCase writers;
   ItemCase plain("no transformation", node, 1, DCI_DATA_TYPE_INT64, DCM_ORIGINAL_VALUE, nullptr);
   ItemCase delta("simple delta", node, 2, DCI_DATA_TYPE_INT64, DCM_SIMPLE, nullptr);
   ItemCase script("script, fresh VM", node, 3, DCI_DATA_TYPE_FLOAT, DCM_ORIGINAL_VALUE, L"return $1 * 8;");
   LuaCase lua;
   DriversCase drivers("8 storage drivers", node, 4, DCI_DATA_TYPE_INT64, DCM_ORIGINAL_VALUE, nullptr);
   Case *cases[] = {&writers, &plain, &drivers, &delta, &script, &lua};
   if (!drivers.registerDrivers())
   {
      fprintf(stderr, "the storage drivers cannot be registered\n");
      return 1;
   }

   for (int block = 0; block < BLOCKS; block++)
   {
      for (Case *c : cases)
      {
         if (!c->prepare())
         {
            fprintf(stderr, "%s: cannot be set up\n", c->name());
            return 1;
         }
         double start = ThreadSeconds();
         if (!c->run(block))
         {
            fprintf(stderr, "%s: a value was refused\n", c->name());
            return 1;
         }
         c->seconds += ThreadSeconds() - start;
         if (!c->finish())
         {
            fprintf(stderr, "%s: a value did not reach every driver\n", c->name());
            return 1;
         }
      }
   }

   for (Case *c : cases)
      printf("%-24s %10.0f values/s  %7.2f us/value\n", c->name(), Rate(*c), 1e6 / Rate(*c));
   double plainRatio = Rate(plain) / Rate(writers);
   double luaRatio = script.seconds / lua.seconds;
   double driversRatio = Rate(drivers) / Rate(plain);
   printf("plain processing / queueing %.2f (goal >= 0.5: %s)\n", plainRatio, (plainRatio >= 0.5) ? "met" : "MISSED");
   printf("8 storage drivers / none %.2f (goal >= 0.5: %s)\n", driversRatio, (driversRatio >= 0.5) ? "met" : "MISSED");
   printf("script / Lua time %.2f (goal <= 2: %s)\n", luaRatio, (luaRatio <= 2) ? "met" : "MISSED");
   return 0;
}
