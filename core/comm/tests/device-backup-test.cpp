// The choice of the device backup interface among the loaded modules and
// the wrappers that reach it, with the in-memory backup module and
// descriptors put straight into the module list.
#include "log-capture.h"
#include "memory-backup-module.h"

#include <ovcore-comm-device-backup.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-nodes-node.h>
#include <ovcore-server.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
class DeviceBackupInterfaceTest : public testing::Test
{
 protected:
   MemoryBackupModule &backups = MemoryBackupModule::get();
   Node node{L"switch", InetAddress::parse("10.0.0.1"), 0};

   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      g_moduleList.clear();
      backups.reset();
   }

   void TearDown() override
   {
      g_moduleList.clear();
      backups.reset();
      InitDeviceBackupInterface();
   }

   void expectEveryWrapperAnswers(DeviceBackupApiStatus status)
   {
      Node *target = &node;
      EXPECT_EQ(status, CfgBackupRegisterDevice(target));
      EXPECT_EQ(status, CfgBackupDeleteDevice(target));
      EXPECT_EQ(status, CfgBackupValidateDeviceRegistration(target));
      EXPECT_EQ(status, CfgBackupStartJob(node));
      EXPECT_EQ(status, CfgBackupGetLastJobStatus(node).status);
      EXPECT_EQ(status, CfgBackupGetLatestBackup(node).status);
      EXPECT_EQ(status, CfgBackupGetBackupList(node).status);
      EXPECT_EQ(status, CfgBackupGetBackupById(node, 1).status);
   }
};
} // namespace

TEST_F(DeviceBackupInterfaceTest, WithoutAModuleEveryWrapperAnswersItsDefault)
{
   LogCapture log;
   SetServerFlag(AF_DEVICE_BACKUP_API_ENABLED);
   InitDeviceBackupInterface();
   EXPECT_EQ(log.messagesStartingWith(L"I [backup] Network device backup interface is not available").size(), 1u) << log.dump();
   EXPECT_FALSE(IsServerFlagSet(AF_DEVICE_BACKUP_API_ENABLED));

   expectEveryWrapperAnswers(DeviceBackupApiStatus::PROVIDER_UNAVAILABLE);
   EXPECT_FALSE(CfgBackupIsDeviceRegistered(node));
   DeviceBackupJobStatus job = CfgBackupGetLastJobStatus(node);
   EXPECT_EQ(2, job.jobStatus);
   EXPECT_EQ(0, job.time);
   EXPECT_STREQ(L"", job.message);
   EXPECT_TRUE(CfgBackupGetBackupList(node).backups.empty());
   for (const DeviceConfigBackupResult &result : {CfgBackupGetLatestBackup(node), CfgBackupGetBackupById(node, 3)})
   {
      const DeviceConfigBackup &backup = result.backup;
      EXPECT_EQ(-1, backup.id);
      EXPECT_EQ(0, backup.timestamp);
      EXPECT_EQ(0, backup.lastCheckTime);
      EXPECT_EQ(nullptr, backup.runningConfig);
      EXPECT_EQ(0u, backup.runningConfigSize);
      EXPECT_EQ(nullptr, backup.startupConfig);
      EXPECT_EQ(0u, backup.startupConfigSize);
      EXPECT_FALSE(backup.isBinary);
   }
   EXPECT_STREQ(L"Service provider unavailable", GetDeviceBackupApiErrorMessage(DeviceBackupApiStatus::PROVIDER_UNAVAILABLE));
}

// Modules without an interface are passed over, one whose interface does
// not initialise is logged and passed over, and the next one is taken.
TEST_F(DeviceBackupInterfaceTest, TheFirstModuleWhoseInterfaceInitialisesIsTaken)
{
   wcscpy(g_moduleList.addPlaceholder()->name, L"PLAIN");
   DeviceBackupInterface failing = backups.interface;
   failing.initialize = [] { return DeviceBackupApiStatus::EXTERNAL_API_ERROR; };
   OVMODULE *broken = g_moduleList.addPlaceholder();
   wcscpy(broken->name, L"BROKEN");
   broken->deviceBackupInterface = &failing;
   backups.load(L"MEMBACKUP");

   LogCapture log;
   InitDeviceBackupInterface();
   EXPECT_TRUE(log.contains(L"Network device backup interface provided by module BROKEN cannot be initialized (External API error)"))
       << log.dump();
   EXPECT_EQ(1u, log.errorLines()) << log.dump();
   EXPECT_TRUE(log.contains(L"Network device backup interface is provided by module MEMBACKUP")) << log.dump();
   EXPECT_TRUE(IsServerFlagSet(AF_DEVICE_BACKUP_API_ENABLED));
   EXPECT_TRUE(IsComponentRegistered(L"CFGBACKUP"));

   backups.store(node.getId(), 4, "hostname old\n", "");
   backups.store(node.getId(), 9, "hostname new\n", "hostname boot\n");
   DeviceConfigBackupResult latest = CfgBackupGetLatestBackup(node);
   ASSERT_EQ(DeviceBackupApiStatus::SUCCESS, latest.status);
   EXPECT_EQ(9, latest.backup.id);
   EXPECT_EQ("hostname new\n", std::string(reinterpret_cast<char *>(latest.backup.runningConfig), latest.backup.runningConfigSize));
   EXPECT_EQ("hostname boot\n", std::string(reinterpret_cast<char *>(latest.backup.startupConfig), latest.backup.startupConfigSize));
   EXPECT_EQ(4, CfgBackupGetBackupById(node, 4).backup.id);
   EXPECT_TRUE(CfgBackupIsDeviceRegistered(node));

   backups.status = DeviceBackupApiStatus::JOB_ALREADY_IN_PROGRESS;
   expectEveryWrapperAnswers(DeviceBackupApiStatus::JOB_ALREADY_IN_PROGRESS);
   EXPECT_FALSE(CfgBackupIsDeviceRegistered(node));
}

TEST_F(DeviceBackupInterfaceTest, NoModuleIsAskedOnceShutdownHasBegun)
{
   backups.initializeStatus = DeviceBackupApiStatus::EXTERNAL_API_ERROR;
   backups.load(L"MEMBACKUP");
   LogCapture log;
   SetServerFlag(AF_SHUTDOWN);
   InitDeviceBackupInterface();
   ClearServerFlag(AF_SHUTDOWN);
   EXPECT_FALSE(log.contains(L"cannot be initialized")) << log.dump();
   EXPECT_TRUE(log.contains(L"Network device backup interface is not available")) << log.dump();
   EXPECT_EQ(DeviceBackupApiStatus::PROVIDER_UNAVAILABLE, CfgBackupStartJob(node));
}

// A backup reaches clients as binary when its provider says so, even as a
// list entry without configurations, or when either configuration is no
// UTF-8.
TEST(DeviceConfigBackupEncoding, BinaryWhenFlaggedOrNotUtf8)
{
   struct Case
   {
      const char *what;
      std::string running;
      std::string startup;
      bool flagged;
      bool withConfigs;
      bool binary;
   } cases[] = {
       {"UTF-8 text", MemoryBackupModule::TEXT_CONFIG, MemoryBackupModule::TEXT_CONFIG, false, true, false},
       {"Latin-1 running", MemoryBackupModule::LATIN1_CONFIG, "", false, true, true},
       {"Latin-1 startup", MemoryBackupModule::TEXT_CONFIG, MemoryBackupModule::LATIN1_CONFIG, false, true, true},
       {"flagged", "text", "", true, true, true},
       {"flagged list entry", "", "", true, false, true},
       {"unflagged list entry", "", "", false, false, false},
   };
   for (const Case &c : cases)
   {
      DeviceConfigBackup backup;
      backup.isBinary = c.flagged;
      if (c.withConfigs)
      {
         backup.runningConfig = static_cast<uint8_t *>(MemCopyBlock(c.running.data(), c.running.size() + 1));
         backup.runningConfigSize = c.running.size();
         backup.startupConfig = static_cast<uint8_t *>(MemCopyBlock(c.startup.data(), c.startup.size() + 1));
         backup.startupConfigSize = c.startup.size();
      }
      EXPECT_EQ(backup.hasBinaryConfig(), c.binary) << c.what;
   }
}
