// Items on a node of an empty object store (no database: per-object data
// tables are off), the events they post and the status notices clients
// get, all caught in memory. Local time is UTC so that schedules match the
// times the tests name.
#pragma once

#include "kernel/config-internal.h"
#include "lookup-tree.h"
#include "netobj-test-observers.h"

#include <ovcore-datacoll-item.h>

#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

// A single-value item that counts the deletions of its stored data.
class CountingItem : public DCItem
{
 public:
   CountingItem(uint32_t id, const wchar_t *name, int origin, int scheduleType, const wchar_t *interval,
                const std::shared_ptr<DataCollectionOwner> &owner)
       : DCItem(id, name, origin, DCI_DATA_TYPE_INT32, scheduleType, interval, DCI_RETENTION_DEFAULT, nullptr, owner, L"Test item")
   {
   }
   void deleteFromDatabase() override { deletions++; }

   int deletions = 0;
};

// Sets a target's own settings as a client's modify request does.
inline void ModifyTargetSettings(NetObj &target, int16_t mode, std::vector<uint32_t> areas, uint32_t proxy)
{
   OVCPMessage msg;
   msg.setField(VID_GEOLOCATION_CTRL_MODE, mode);
   msg.setFieldFromInt32Array(VID_GEO_AREAS, areas.size(), areas.data());
   msg.setField(VID_WEB_SERVICE_PROXY, proxy);
   ASSERT_EQ(target.modifyFromMessage(msg, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
}

struct StatusNotice
{
   uint32_t objectId;
   uint32_t dciId;
   int status;
};

class StatusSession : public ClientSession
{
 public:
   explicit StatusSession(uint32_t userId) : m_userId(userId) { RegisterClientSession(this); }
   ~StatusSession() override { UnregisterClientSession(this); }

   uint32_t getUserId() const override { return m_userId; }
   void onDCIStatusChange(uint32_t objectId, uint32_t dciId, int status) override
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      notices.push_back({objectId, dciId, status});
   }

   std::vector<StatusNotice> notices;

 private:
   std::mutex m_mutex;
   uint32_t m_userId;
};

class DataCollectionTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      setenv("TZ", "UTC", 1);
      tzset();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // Read by every agent connection; without a database only the cache answers.
      ConfigCache().store(L"DBWriter.MaxQueueSize", L"0");
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.7.0.1"), 0));
   }
   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<CountingItem> makeItem(const wchar_t *name, int origin = DCI_ORIGIN_INTERNAL, int scheduleType = DCI_SCHEDULE_DEFAULT,
                                          const wchar_t *interval = nullptr)
   {
      return std::make_shared<CountingItem>(++m_lastId, name, origin, scheduleType, interval, node);
   }

   std::shared_ptr<Node> node;

 private:
   uint32_t m_lastId = 100;
};
