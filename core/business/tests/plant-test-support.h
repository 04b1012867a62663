// The helpers of the rack, room, power domain, placement and physical link
// tests: JSON from text and back, a change applied as the web API applies
// it, and the store with the classes' load steps registered, on a database
// made by the creation script.
#pragma once

#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-business.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-server.h>

#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <string>

inline json_t *Parse(const std::string &text)
{
   json_error_t error;
   json_t *json = json_loads(text.c_str(), JSON_DECODE_ANY, &error);
   EXPECT_NE(json, nullptr) << text;
   return json;
}

inline std::string Text(json_t *value)
{
   char *text = json_dumps(value, JSON_ENCODE_ANY | JSON_COMPACT | JSON_SORT_KEYS);
   std::string result = (text != nullptr) ? text : "(absent)";
   free(text);
   return result;
}

// The member's value as compact JSON text, "(absent)" when missing.
inline std::string MemberText(json_t *json, const char *member)
{
   return Text(json_object_get(json, member));
}

inline uint32_t ModifyFromJson(NetObj &object, const std::string &text)
{
   json_t *change = Parse(text);
   uint32_t rcc = object.modifyFromJSON(change, nullptr);
   json_decref(change);
   return rcc;
}

// The "MAIN" pool for the nodes' binding updates and the "CLIENT" pool for
// the physical link writes run for the length of each test.
class PlantTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      startPools();
   }
   void TearDown() override
   {
      stopPools();
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"nodes", L"interfaces", L"dc_targets", L"object_containers", L"container_members",
                   L"auto_bind_target", L"racks", L"rack_passive_elements", L"rooms", L"room_passive_elements", L"power_domains",
                   L"physical_links", L"facilities", L"chassis"});
   }

   void startPools()
   {
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      m_clientPool = ThreadPoolCreate(L"CLIENT", 1, 2);
   }
   // Runs what the pools hold and stops them.
   void stopPools()
   {
      ThreadPoolDestroy(m_clientPool);
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      m_clientPool = nullptr;
   }
   // Lets the queued work finish, the link writes among it.
   void drainPools()
   {
      stopPools();
      startPools();
   }
   // A restart with the pools stopped while the store is rebuilt.
   bool restart()
   {
      stopPools();
      bool loaded = RestartObjectStore();
      startPools();
      return loaded;
   }

 private:
   ThreadPool *m_clientPool = nullptr;
};
