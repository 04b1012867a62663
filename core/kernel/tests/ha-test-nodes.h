// Cluster nodes of a test process on the PostgreSQL test server: lease
// managers, each with connections of its own, that play the cluster's
// nodes on the test's schema, with short lease timings.
#pragma once

#include "core-db-environment.h"

#include "../ha-lease.h"

#include <ovdb.h>
#include <ovuuid.h>

#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

inline const HALeaseTiming TEST_TIMING = {1, 3, 1};

// Taken before any fork: a child node works on its parent's schema.
inline const std::wstring TEST_SCHEMA = L"ovcore_test_" + std::to_wstring(getpid());

inline db_handle_t *ConnectToTestSchema()
{
   ConnectionFacts facts = TestConnectionFacts(Backend::PostgreSQL);
   return DBConnect(TestDriver(Backend::PostgreSQL), facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"",
                    TEST_SCHEMA.c_str(), nullptr);
}

// The lease row free, in its first term.
inline void ResetLeaseRow()
{
   ExecuteSQL(L"UPDATE ha_lease SET term=1,holder_guid=NULL,holder_incarnation=0,holder_name=NULL,holder_address='',acquired_at=0,"
              L"expires_at=0 WHERE lease_id=1");
}

// A node as the lease sees it: a manager whose hooks record what they got.
struct RecordingNode
{
   explicit RecordingNode(const wchar_t *name) : manager(uuid::generate(), name, ConnectToTestSchema, TEST_TIMING)
   {
      manager.setNodeAddress((std::wstring(name) + L".example").c_str());
      manager.setHooks(
          [this](int64_t term) {
             std::lock_guard<std::mutex> guard(lock);
             promotions.push_back(term);
          },
          [this](const wchar_t *reason) {
             std::lock_guard<std::mutex> guard(lock);
             fences.push_back(reason);
          });
   }
   // The hooks record into the members below, so the threads end first.
   ~RecordingNode() { manager.stop(); }
   std::vector<int64_t> takenTerms()
   {
      std::lock_guard<std::mutex> guard(lock);
      return promotions;
   }
   // The manager turns active before it calls the promotion hook, so a test
   // that reads the taken terms waits for both.
   bool activeWithTermTaken()
   {
      return manager.getState() == HALeaseState::ACTIVE && !takenTerms().empty();
   }
   std::vector<std::wstring> fenceReasons()
   {
      std::lock_guard<std::mutex> guard(lock);
      return fences;
   }

   HALeaseManager manager;
   std::mutex lock;
   std::vector<int64_t> promotions;
   std::vector<std::wstring> fences;
};
