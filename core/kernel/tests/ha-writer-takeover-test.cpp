// Every writer of the active node holds the cluster lease in its
// transaction: a batch of collected values, events or syslog records that
// the old active node began while it held the lease, and that was held up
// until the other node took over, does not commit afterwards. The old
// node's lease manager stops, as a frozen process's would, so neither its
// refresh nor its fence comes; the writer is held up right after its begin.
// A fence is for the life of the process, and only a fence ends a writer
// that keeps trying, so each writer runs in a process of its own.
#include "core-db-environment.h"
#include "ha-test-nodes.h"
#include "wait-until.h"

#include "../../comm/syslog-service.h"
#include "../../events/event-log-writer.h"

#include <ovcore-datacoll-writer.h>
#include <ovcore-datacoll.h>
#include <ovcore-events-event.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-writer-retry.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
// The writers' begin, held up once, right after it, until released.
class HeldBegin
{
 public:
   HeldBegin()
   {
      s_current = this;
      g_dbWriterBegin = Begin;
   }
   ~HeldBegin()
   {
      release();
      g_dbWriterBegin = WriterBegin;
   }
   HeldBegin(const HeldBegin &) = delete;
   HeldBegin &operator=(const HeldBegin &) = delete;

   bool waitUntilHeld() const
   {
      return WaitUntil([this] { return m_held.load(); }, 30000);
   }
   void release()
   {
      {
         std::lock_guard<std::mutex> guard(m_lock);
         m_released = true;
      }
      m_releasedChanged.notify_all();
   }
   int begins() const { return m_begins; }

 private:
   static inline HeldBegin *s_current = nullptr;

   std::atomic<bool> m_held{false};
   std::atomic<int> m_begins{0};
   std::mutex m_lock;
   std::condition_variable m_releasedChanged;
   bool m_released = false;

   static bool Begin(db_handle_t *hdb, bool pipelined)
   {
      bool begun = WriterBegin(hdb, pipelined);
      s_current->holdFirst();
      return begun;
   }
   void holdFirst()
   {
      if (++m_begins > 1)
         return;
      m_held = true;
      std::unique_lock<std::mutex> lock(m_lock);
      m_releasedChanged.wait(lock, [this] { return m_released; });
   }
};

long long RowCount(const wchar_t *table)
{
   return std::stoll(QueryValue((std::wstring(L"SELECT count(*) FROM ") + table).c_str()));
}

class HAWriterTakeoverTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      if (CurrentBackend() != Backend::PostgreSQL)
         GTEST_SKIP() << "a cluster needs a shared database server";
      ResetLeaseRow();
      LoadClusterMode(true);
      LoadConfigCache();
      m_old = std::make_unique<RecordingNode>(L"old");
      HASetLeaseManager(&m_old->manager);
      ASSERT_TRUE(m_old->manager.start());
      ASSERT_TRUE(WaitUntil([this] { return m_old->manager.getState() == HALeaseState::ACTIVE; }, 15000));
   }
   void TearDown() override
   {
      HASetLeaseManager(nullptr);
      m_rival.reset();
      m_old.reset();
      LoadClusterMode(false);
   }

   // The old node freezes while its writer is held up inside a batch, the
   // other node takes over, and the writer goes on: it either commits, the
   // fault, or finds its transaction gone and begins again. A fence then
   // ends the writer, which the caller stops.
   void takeOverWhileHeld(HeldBegin &begin, const wchar_t *table)
   {
      ASSERT_TRUE(begin.waitUntilHeld());
      m_old->manager.stop();
      m_rival = std::make_unique<RecordingNode>(L"new");
      ASSERT_TRUE(m_rival->manager.start());
      ASSERT_TRUE(WaitUntil([this] { return m_rival->manager.getState() == HALeaseState::ACTIVE; }, 30000));
      begin.release();
      ASSERT_TRUE(WaitUntil([&] { return RowCount(table) > 0 || begin.begins() > 1; }, 30000));
      EXPECT_EQ(RowCount(table), 0) << "the old node's batch committed after the takeover";
      HASetFenced();
   }

 private:
   std::unique_ptr<RecordingNode> m_old;
   std::unique_ptr<RecordingNode> m_rival;
};

// One value in the single table: the writer thread's transactions, or with
// a parallelism degree above 1 the pool's jobs.
void WriteCollectedValue(const wchar_t *parallelism, const std::function<void(HeldBegin &)> &takeOver)
{
   ConfigWriteStr(L"DBWriter.InsertParallelismDegree", parallelism, true);
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   HeldBegin begin;
   StartDBWriter();
   QueueIDataInsert(4102444800000, 7, 1, L"1", L"1", 0, nullptr);
   takeOver(begin);
   StopDBWriter();
   ConfigDelete(L"DBWriter.InsertParallelismDegree");
}

TEST_F(HAWriterTakeoverTest, CollectedValuesOfTheWriterThread)
{
   WriteCollectedValue(L"1", [this](HeldBegin &begin) { takeOverWhileHeld(begin, L"idata"); });
}

TEST_F(HAWriterTakeoverTest, CollectedValuesOfParallelJobs)
{
   WriteCollectedValue(L"2", [this](HeldBegin &begin) { takeOverWhileHeld(begin, L"idata"); });
}

TEST_F(HAWriterTakeoverTest, Events)
{
   HeldBegin begin;
   THREAD writer = StartEventLogWriter();
   auto now = static_cast<json_int_t>(time(nullptr));
   json_t *json = json_pack("{s:I,s:I,s:i,s:s,s:I,s:I,s:i,s:i,s:i,s:i,s:i,s:s,s:[],s:[]}", "id", json_int_t(9101), "rootId", json_int_t(0),
                            "code", 100042, "name", "APP_TEST", "timestamp", now, "originTimestamp", now, "origin", 3, "source", 1013,
                            "zone", 0, "dci", 0, "severity", 2, "message", "written before the takeover", "tags", "parameters");
   Event *event = Event::createFromJson(json);
   json_decref(json);
   ASSERT_NE(event, nullptr);
   QueueEventForLogWriter(event);
   takeOverWhileHeld(begin, L"event_log");
   StopEventLogWriter();
   ThreadJoin(writer);
}

TEST_F(HAWriterTakeoverTest, SyslogRecords)
{
   HeldBegin begin;
   SyslogQueue queue(16, Ownership::True);
   std::thread writer([&queue] { SyslogWriter(&queue); });
   const char *text = "<13>written before the takeover";
   auto record = new SyslogMessage(InetAddress::parse(L"10.8.0.1"), time(nullptr), 0, 0, text, strlen(text));
   ASSERT_TRUE(record->parse(true));
   record->setId(920001);
   record->setWideText(L"written before the takeover");
   queue.put(record);
   takeOverWhileHeld(begin, L"syslog");
   queue.putStopMarker();
   writer.join();
}
} // namespace
