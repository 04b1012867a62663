// The built-in backup provider against the scripted test driver, under a
// test clock, on the database of the creation script: jobs that store,
// confirm and carry forward, the outcomes kept on the node, the retention,
// the scheduler's rounds and its limit, registration and its removal.
#include "cfgbackup.h"
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "wait-for-events.h"

#include <ovcore-comm-device-backup.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-config.h>
#include <ovcore-events-codes.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-kernel-ndd.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-nodes-node.h>
#include <ovcore-server.h>

#include <ovsrvflags.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
std::atomic<time_t> s_now{1000000};

time_t TestNow()
{
   return s_now.load();
}

// Holds the pool's only thread, so that jobs stay queued (and counted)
// until it is released.
class PoolBlocker
{
 public:
   PoolBlocker()
   {
      ThreadPoolExecuteTask(g_mainThreadPool,
                            [this]
                            {
                               std::unique_lock<std::mutex> lock(m_mutex);
                               m_running = true;
                               m_changed.notify_all();
                               m_changed.wait(lock, [this] { return m_released; });
                            });
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_running; });
   }
   ~PoolBlocker() { release(); }
   void release()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_released = true;
      m_changed.notify_all();
   }

 private:
   std::mutex m_mutex;
   std::condition_variable m_changed;
   bool m_running = false;
   bool m_released = false;
};

class CfgBackupTest : public testing::Test
{
 protected:
   std::string m_configs;
   NetworkDeviceDriver *m_backupDriver = nullptr;
   NetworkDeviceDriver *m_plainDriver = nullptr;

   static void SetUpTestSuite()
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      wcslcpy(g_orvanedLibDir, L"" NDD_TEST_ROOT L"/main", MAX_PATH);
      LoadNetworkDeviceDrivers();
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 1);
      SetCfgBackupClock(TestNow);
   }

   static void TearDownTestSuite()
   {
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      SetCfgBackupClock(nullptr);
   }

   void SetUp() override
   {
      char folder[] = "/tmp/cfgbackup-test-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      m_configs = folder;
      setenv("ORVANE_TEST_NDD_CONFIGS", folder, 1);
      m_backupDriver = FindDriverByName(L"TEST-BETA");
      m_plainDriver = FindDriverByName(L"TEST-ALPHA");
      ASSERT_STREQ(m_backupDriver->getName(), L"TEST-BETA");
      ASSERT_STREQ(m_plainDriver->getName(), L"TEST-ALPHA");
      ClearTables({L"device_configs"});
      g_cfgBackupSettings = CfgBackupSettings();
      g_moduleList.clear();
      OVMODULE *module = g_moduleList.addPlaceholder();
      wcsncpy(module->name, L"CFGBACKUP", MAX_MODULE_NAME - 1);
      module->deviceBackupInterface = &g_cfgBackupInterface;
      InitDeviceBackupInterface();
      ASSERT_TRUE(IsServerFlagSet(AF_DEVICE_BACKUP_API_ENABLED));
      // The tests drive the scheduler's rounds themselves.
      StopBackupScheduler();
      DropQueuedEvents();
   }

   void TearDown() override
   {
      waitForJobs();
      StopBackupScheduler();
      g_moduleList.clear();
      InitDeviceBackupInterface();
      ResetObjectStore();
      script(nullptr, nullptr);
      rmdir(m_configs.c_str());
      DropQueuedEvents();
   }

   // What the device answers from now on; null: it refuses that one.
   void script(const char *running, const char *startup)
   {
      for (auto [name, text] : {std::pair{"running", running}, std::pair{"startup", startup}})
      {
         std::string path = m_configs + "/" + name;
         unlink(path.c_str());
         if (text != nullptr)
            std::ofstream(path, std::ios::binary) << text;
      }
   }

   std::shared_ptr<Node> newNode(const wchar_t *name, NetworkDeviceDriver *driver)
   {
      auto node = Insert(std::make_shared<Node>(name, Address(L"10.0.0.1"), 0));
      node->setDriver(driver);
      return node;
   }

   std::shared_ptr<Node> registeredNode(const wchar_t *name)
   {
      auto node = newNode(name, m_backupDriver);
      node->updateCapabilities(NC_REGISTERED_FOR_BACKUP, true);
      EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupRegisterDevice(node.get()));
      return node;
   }

   static void waitForJobs()
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while ((GetActiveBackupJobCount() > 0) && (std::chrono::steady_clock::now() < deadline))
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_EQ(0, GetActiveBackupJobCount());
   }

   void runJob(const Node &node, time_t at)
   {
      s_now = at;
      ASSERT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupStartJob(node));
      waitForJobs();
   }

   static std::wstring rows(uint32_t nodeId)
   {
      return QueryValue((L"SELECT count(*) FROM device_configs WHERE node_id=" + std::to_wstring(nodeId)).c_str());
   }

   static std::string text(const uint8_t *config, size_t size)
   {
      return (config != nullptr) ? std::string(reinterpret_cast<const char *>(config), size) : "<none>";
   }
};
} // namespace

TEST_F(CfgBackupTest, AChangeStoresARowAndPostsItsEventAndNoChangeRenewsTheCheck)
{
   auto node = registeredNode(L"switch");
   script("hostname a\n", "boot a\n");
   runJob(*node, 1000000);
   EXPECT_EQ(L"1", rows(node->getId()));
   EXPECT_TRUE(WaitForEvents(1, 200).empty()) << "the first backup posts no event";
   DeviceConfigBackupResult first = CfgBackupGetLatestBackup(*node);
   ASSERT_EQ(DeviceBackupApiStatus::SUCCESS, first.status);
   EXPECT_EQ("hostname a\n", text(first.backup.runningConfig, first.backup.runningConfigSize));
   EXPECT_EQ("boot a\n", text(first.backup.startupConfig, first.backup.startupConfigSize));
   EXPECT_EQ(1000000, first.backup.timestamp);
   uint8_t zeros[32] = {};
   EXPECT_NE(0, memcmp(first.backup.runningConfigHash, zeros, 32));

   runJob(*node, 1000500);
   EXPECT_EQ(L"1", rows(node->getId()));
   DeviceConfigBackupResult confirmed = CfgBackupGetLatestBackup(*node);
   EXPECT_EQ(first.backup.id, confirmed.backup.id);
   EXPECT_EQ(1000000, confirmed.backup.timestamp);
   EXPECT_EQ(1000500, confirmed.backup.lastCheckTime);
   DeviceBackupJobStatus job = CfgBackupGetLastJobStatus(*node);
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, job.status);
   EXPECT_EQ(0, job.jobStatus);
   EXPECT_EQ(1000500, job.time);
   EXPECT_STREQ(L"", job.message);
   EXPECT_TRUE(WaitForEvents(1, 200).empty());

   // The device now gives only a new running configuration: the new row
   // keeps the stored startup one, and only the running change is posted.
   script("hostname b\n", nullptr);
   runJob(*node, 1001000);
   EXPECT_EQ(L"2", rows(node->getId()));
   auto events = WaitForEvents(2, 500);
   ASSERT_EQ(1u, events.size());
   EXPECT_EQ(static_cast<uint32_t>(SYS_RUNNING_CONFIG_CHANGED), events[0]->getCode());
   EXPECT_EQ(node->getId(), events[0]->getSourceId());
   DeviceConfigBackupResult latest = CfgBackupGetLatestBackup(*node);
   EXPECT_EQ("hostname b\n", text(latest.backup.runningConfig, latest.backup.runningConfigSize));
   EXPECT_EQ("boot a\n", text(latest.backup.startupConfig, latest.backup.startupConfigSize));
   EXPECT_EQ(0, memcmp(latest.backup.startupConfigHash, first.backup.startupConfigHash, 32));
   wchar_t hash[65];
   EXPECT_EQ(BinToStrW(first.backup.runningConfigHash, 32, hash), EventParameter(*events[0], L"previousHash"));
   EXPECT_EQ(BinToStrW(latest.backup.runningConfigHash, 32, hash), EventParameter(*events[0], L"newHash"));

   script("hostname b\n", "boot b\n");
   runJob(*node, 1001500);
   events = WaitForEvents(2, 500);
   ASSERT_EQ(1u, events.size());
   EXPECT_EQ(static_cast<uint32_t>(SYS_STARTUP_CONFIG_CHANGED), events[0]->getCode());

   DeviceConfigBackupListResult list = CfgBackupGetBackupList(*node);
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, list.status);
   ASSERT_EQ(3u, list.backups.size());
   EXPECT_GT(list.backups[0].id, list.backups[1].id) << "newest first";
   EXPECT_EQ(nullptr, list.backups[0].runningConfig);
   EXPECT_EQ(strlen("hostname b\n"), list.backups[0].runningConfigSize);
   EXPECT_EQ(strlen("boot b\n"), list.backups[0].startupConfigSize);
   EXPECT_EQ(0, memcmp(list.backups[2].runningConfigHash, first.backup.runningConfigHash, 32));

   DeviceConfigBackupResult byId = CfgBackupGetBackupById(*node, first.backup.id);
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, byId.status);
   EXPECT_EQ("hostname a\n", text(byId.backup.runningConfig, byId.backup.runningConfigSize));
   auto other = registeredNode(L"other");
   EXPECT_EQ(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, CfgBackupGetBackupById(*other, first.backup.id).status);
   DeviceConfigBackupResult none = CfgBackupGetLatestBackup(*other);
   EXPECT_EQ(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, none.status);
   EXPECT_EQ(-1, none.backup.id);
   DeviceConfigBackupListResult empty = CfgBackupGetBackupList(*other);
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, empty.status);
   EXPECT_TRUE(empty.backups.empty());
}

// What a failed job leaves on the node; a database failure keeps the last
// backup time, so that the scheduler tries again at its next scan.
TEST_F(CfgBackupTest, AFailedJobRecordsWhyAndWhenAsEachFailureCalls)
{
   struct Case
   {
      const char *name;
      bool backupDriver;
      const char *running;
      const char *startup;
      bool tableAway;
      const wchar_t *message;
      time_t lastBackupTime;
   } cases[] = {
       {"driver without backups", false, "x", "y", false, L"Device driver does not support configuration backup", 2000000},
       {"device refuses both", true, nullptr, nullptr, false, L"No configuration data could be retrieved from device", 2000000},
       {"device answers empty texts", true, "", "", false, L"No configuration data could be retrieved from device", 2000000},
       {"table unreadable", true, "hostname a\n", nullptr, true, L"Failed to store backup in database", 1500000},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto node = newNode(L"switch", c.backupDriver ? m_backupDriver : m_plainDriver);
      node->setCustomAttribute(ATTR_REGISTERED, SharedString(L"true"), 0, StateChange::IGNORE);
      node->setCustomAttribute(ATTR_LAST_BACKUP_TIME, SharedString(L"1500000"), 0, StateChange::IGNORE);
      script(c.running, c.startup);
      if (c.tableAway)
         ExecuteSQL(L"ALTER TABLE device_configs RENAME TO device_configs_away");
      runJob(*node, 2000000);
      if (c.tableAway)
         ExecuteSQL(L"ALTER TABLE device_configs_away RENAME TO device_configs");
      DeviceBackupJobStatus job = CfgBackupGetLastJobStatus(*node);
      EXPECT_EQ(1, job.jobStatus);
      EXPECT_STREQ(c.message, job.message);
      EXPECT_EQ(c.lastBackupTime, job.time);
      EXPECT_EQ(L"0", rows(node->getId()));
      ResetObjectStore();
   }
}

TEST_F(CfgBackupTest, TheRetentionKeepsEachNodesNewestRowHoweverOld)
{
   g_cfgBackupSettings.retentionDays = 10;
   auto unreachable = registeredNode(L"unreachable");
   auto current = registeredNode(L"current");
   const time_t day = 86400;
   script("version 1\n", nullptr);
   runJob(*unreachable, 100 * day);
   script("version 2\n", nullptr);
   runJob(*unreachable, 101 * day);
   runJob(*current, 101 * day);
   script("version 3\n", nullptr);
   runJob(*current, 102 * day);
   runJob(*current, 130 * day); // unchanged: renews the newest row

   s_now = 131 * day;
   CfgBackupHousekeeper();
   DeviceConfigBackupListResult kept = CfgBackupGetBackupList(*unreachable);
   ASSERT_EQ(1u, kept.backups.size()) << "the superseded row goes, the only current one stays";
   DeviceConfigBackupResult latest = CfgBackupGetLatestBackup(*unreachable);
   EXPECT_EQ("version 2\n", text(latest.backup.runningConfig, latest.backup.runningConfigSize));
   ASSERT_EQ(1u, CfgBackupGetBackupList(*current).backups.size());
   EXPECT_EQ(130 * day, CfgBackupGetLatestBackup(*current).backup.lastCheckTime);
}

TEST_F(CfgBackupTest, ARoundSleepsUntilTheNextNodeIsDue)
{
   const time_t now = 5000000;
   EXPECT_EQ(60000u, RunBackupSchedulerRound(now)) << "no node";
   auto node = registeredNode(L"switch");
   auto unscheduled = newNode(L"unscheduled", m_backupDriver);
   unscheduled->setCustomAttribute(ATTR_REGISTERED, SharedString(L"true"), 0, StateChange::IGNORE);
   struct Case
   {
      const wchar_t *override;
      time_t lastBackup;
      uint32_t sleep;
   } cases[] = {
       {nullptr, now - 86400 + 5, 5000}, {L"0", now - 86400 + 5, 5000}, {L"-30", now - 86400 + 5, 5000},
       {L"100", now - 95, 5000},         {nullptr, now - 3600, 60000},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.override != nullptr ? Narrow(c.override) : "global interval");
      if (c.override != nullptr)
         node->setCustomAttribute(ATTR_INTERVAL_OVERRIDE, SharedString(c.override), 0, StateChange::IGNORE);
      else
         node->deleteCustomAttribute(ATTR_INTERVAL_OVERRIDE);
      node->setCustomAttribute(ATTR_LAST_BACKUP_TIME, SharedString(std::to_wstring(c.lastBackup).c_str()), 0, StateChange::IGNORE);
      EXPECT_EQ(c.sleep, RunBackupSchedulerRound(now));
      EXPECT_EQ(0, GetActiveBackupJobCount());
   }
   // The unscheduled node, registered but without the capability, was due
   // all along; a job started on demand still runs for it.
   script("hostname a\n", nullptr);
   runJob(*unscheduled, now);
   EXPECT_EQ(L"1", rows(unscheduled->getId()));
}

TEST_F(CfgBackupTest, TheSchedulerStopsAtItsLimitButJobsOnDemandDoNot)
{
   g_cfgBackupSettings.maxJobs = 2;
   s_now = 3000000;
   script("hostname a\n", nullptr);
   std::shared_ptr<Node> nodes[] = {registeredNode(L"one"), registeredNode(L"two"), registeredNode(L"three")};
   {
      PoolBlocker blocker;
      EXPECT_EQ(10000u, RunBackupSchedulerRound(3000000)) << "a node waits for a free job";
      EXPECT_EQ(2, GetActiveBackupJobCount());
      EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupStartJob(*nodes[2]));
      EXPECT_EQ(3, GetActiveBackupJobCount());
      for (const auto &node : nodes)
         EXPECT_EQ(DeviceBackupApiStatus::JOB_ALREADY_IN_PROGRESS, CfgBackupStartJob(*node)) << Narrow(node->getName());
      EXPECT_EQ(3, GetActiveBackupJobCount());
   }
   waitForJobs();
   for (const auto &node : nodes)
      EXPECT_EQ(L"1", rows(node->getId())) << Narrow(node->getName());
   EXPECT_EQ(60000u, RunBackupSchedulerRound(3000000)) << "every node backed up, none due within a minute";
}

// The first backup of a newly registered node does not wait for the
// scheduler's current sleep.
TEST_F(CfgBackupTest, ARegistrationWakesTheSchedulerForTheFirstBackup)
{
   script("hostname a\n", nullptr);
   s_now = 4000000;
   StartBackupScheduler();
   auto node = registeredNode(L"switch");
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
   while ((CfgBackupGetLastJobStatus(*node).jobStatus != 0) && (std::chrono::steady_clock::now() < deadline))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   EXPECT_EQ(0, CfgBackupGetLastJobStatus(*node).jobStatus);
   StopBackupScheduler();
   waitForJobs();
   EXPECT_EQ(L"1", rows(node->getId()));
}

TEST_F(CfgBackupTest, RegistrationFollowsTheDriverAndUnregisteringDeletesTheRows)
{
   auto plain = newNode(L"plain", m_plainDriver);
   EXPECT_EQ(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, CfgBackupRegisterDevice(plain.get()));
   EXPECT_FALSE(CfgBackupIsDeviceRegistered(*plain));
   EXPECT_EQ(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, CfgBackupValidateDeviceRegistration(plain.get()));
   EXPECT_EQ(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, CfgBackupGetLastJobStatus(*plain).status);

   auto node = registeredNode(L"switch");
   EXPECT_TRUE(CfgBackupIsDeviceRegistered(*node));
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupValidateDeviceRegistration(node.get()));
   DeviceBackupJobStatus none = CfgBackupGetLastJobStatus(*node);
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, none.status);
   EXPECT_EQ(2, none.jobStatus);
   script("hostname a\n", nullptr);
   runJob(*node, 1000000);
   script("hostname b\n", nullptr);
   runJob(*node, 1000100);
   auto other = registeredNode(L"other");
   runJob(*other, 1000200);

   node->setDriver(m_plainDriver);
   EXPECT_EQ(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, CfgBackupValidateDeviceRegistration(node.get()));
   EXPECT_TRUE(CfgBackupIsDeviceRegistered(*node)) << "validation changes no attribute";

   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupDeleteDevice(node.get()));
   EXPECT_EQ(L"0", rows(node->getId()));
   EXPECT_EQ(L"1", rows(other->getId()));
   EXPECT_FALSE(CfgBackupIsDeviceRegistered(*node));
   EXPECT_EQ(-1, node->getCustomAttributeAsInt64(ATTR_LAST_BACKUP_TIME, -1));
   EXPECT_EQ(0, node->getCustomAttributeAsInt32(ATTR_LAST_JOB_STATUS, -1)) << "the job's outcome stays";
   EXPECT_STREQ(L"", node->getCustomAttribute(ATTR_LAST_JOB_MESSAGE).cstr());
}

TEST_F(CfgBackupTest, TheIdCounterContinuesFromTheStoredRowsAndRefusesToGuess)
{
   ExecuteSQL(L"INSERT INTO device_configs (id,node_id,backup_time,last_check_time) VALUES (41,999,1,1)");
   ASSERT_TRUE(InitBackupIdCounter());
   auto node = registeredNode(L"switch");
   script("hostname a\n", nullptr);
   runJob(*node, 1000000);
   EXPECT_EQ(42, CfgBackupGetLatestBackup(*node).backup.id);

   ExecuteSQL(L"ALTER TABLE device_configs RENAME TO device_configs_away");
   EXPECT_FALSE(InitBackupIdCounter());
   EXPECT_EQ(DeviceBackupApiStatus::PROVIDER_UNAVAILABLE, g_cfgBackupInterface.initialize());
   ExecuteSQL(L"ALTER TABLE device_configs_away RENAME TO device_configs");
}
