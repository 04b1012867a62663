// Device configuration backup requests against the in-memory backup module:
// the provider's statuses as result codes, the list without and the record
// with the configurations, the right each needs, and restores refused or
// started as a background task through a driver that pushes nothing.
#include "memory-backup-module.h"
#include "object-request-fixture.h"
#include "wait-until.h"

#include <ovcore-comm.h>
#include <ovcore-kernel-modules.h>

#include <ovbgtask.h>
#include <ovbytestream.h>
#include <ovsrvndd.h>

#include <cstring>

namespace
{
const std::string RUNNING = "hostname edge1\n";
const std::string STARTUP = "hostname edge1\nip routing\n";

// Accepts every restore without a device and reads back what it was given.
class AcceptingDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override { return L"ACCEPTING"; }
   bool isConfigRestoreSupported() override { return true; }
   bool restoreConfig(DeviceContext *, const ByteStream &, StringBuffer *, const std::function<void(int, int)> &) override { return true; }
   bool getRunningConfig(DeviceContext *, ByteStream *output) override
   {
      output->write(RUNNING.data(), RUNNING.size());
      return true;
   }
};

std::string Bytes(const OVCPMessage &msg, uint32_t field)
{
   size_t size = 0;
   const uint8_t *data = msg.getBinaryFieldPtr(field, &size);
   return (data != nullptr) ? std::string(reinterpret_cast<const char *>(data), size) : std::string();
}
} // namespace

class DeviceBackupRequestTest : public ObjectRequestTest
{
 protected:
   MemoryBackupModule &backups = MemoryBackupModule::get();
   AcceptingDriver driver;
   std::shared_ptr<Node> device;

   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      g_moduleList.clear();
      backups.reset();
      backups.load(L"MEMBACKUP");
      InitDeviceBackupInterface();
      device = Insert(std::make_shared<Node>(L"edge", Address(L"127.0.0.1"), 0));
      device->setCapabilities(NC_IS_SSH | NC_SSH_INTERACTIVE_CHANNEL);
      device->setDriver(&driver);
   }
   void TearDown() override
   {
      EXPECT_TRUE(WaitUntil(
          []
          {
             for (const auto &task : GetBackgroundTasks())
                if (!task->isFinished())
                   return false;
             return true;
          }))
          << "no restore outlives the driver";
      g_moduleList.clear();
      backups.reset();
      InitDeviceBackupInterface();
      ObjectRequestTest::TearDown();
   }

   std::shared_ptr<OVCPMessage> backupRequest(RecordingClientSession &s, uint16_t code, int64_t backupId = 0)
   {
      return request(s, code, device->getId(), [&](OVCPMessage &msg) { msg.setField(VID_BACKUP_ID, backupId); });
   }
};

TEST_F(DeviceBackupRequestTest, ProviderStatusesBecomeResultCodes)
{
   const struct
   {
      DeviceBackupApiStatus status;
      uint32_t rcc;
   } cases[] = {
       {DeviceBackupApiStatus::PROVIDER_UNAVAILABLE, RCC_INTERNAL_ERROR},
       {DeviceBackupApiStatus::NOT_IMPLEMENTED, RCC_NOT_IMPLEMENTED},
       {DeviceBackupApiStatus::EXTERNAL_API_ERROR, RCC_INTERNAL_ERROR},
       {DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, RCC_INTERNAL_ERROR},
       {DeviceBackupApiStatus::JOB_ALREADY_IN_PROGRESS, RCC_OPERATION_IN_PROGRESS},
       {static_cast<DeviceBackupApiStatus>(42), RCC_INTERNAL_ERROR},
   };
   backups.store(device->getId(), 1, RUNNING, STARTUP);
   for (const auto &c : cases)
   {
      SCOPED_TRACE(static_cast<int>(c.status));
      backups.status = c.status;
      for (uint16_t code : {CMD_START_DEVICE_CONFIG_BACKUP, CMD_GET_LAST_DEVICE_CONFIG_BACKUP, CMD_GET_DEVICE_CONFIG_BACKUPS,
                            CMD_GET_DEVICE_CONFIG_BACKUP})
      {
         auto reply = backupRequest(session, code, 1);
         EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << "code " << code;
         EXPECT_FALSE(reply->isFieldExist(VID_CONTENT)) << "code " << code;
      }
   }
}

TEST_F(DeviceBackupRequestTest, WithoutAModuleEveryRequestIsAnInternalError)
{
   g_moduleList.clear();
   InitDeviceBackupInterface();
   for (uint16_t code :
        {CMD_START_DEVICE_CONFIG_BACKUP, CMD_GET_LAST_DEVICE_CONFIG_BACKUP, CMD_GET_DEVICE_CONFIG_BACKUPS, CMD_GET_DEVICE_CONFIG_BACKUP})
      EXPECT_EQ(backupRequest(session, code, 1)->getFieldAsUInt32(VID_RCC), RCC_INTERNAL_ERROR) << "code " << code;
}

TEST_F(DeviceBackupRequestTest, AReaderListsBackupsButFetchesNone)
{
   backups.store(device->getId(), 4, RUNNING, STARTUP);
   backups.store(device->getId(), 9, RUNNING + "!", "");
   auto reader = userSession();
   device->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);

   auto list = backupRequest(*reader, CMD_GET_DEVICE_CONFIG_BACKUPS);
   ASSERT_EQ(list->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(list->getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   std::map<int64_t, uint32_t> bases;
   for (uint32_t i = 0; i < 2; i++)
      bases[list->getFieldAsInt64(VID_LIST_BASE + 10 * i)] = VID_LIST_BASE + 10 * i;
   ASSERT_EQ(bases.count(4), 1u);
   uint32_t base = bases[4];
   EXPECT_EQ(list->getFieldAsInt64(base + 2), static_cast<int64_t>(RUNNING.size()));
   EXPECT_EQ(list->getFieldAsInt64(base + 4), static_cast<int64_t>(STARTUP.size()));
   EXPECT_EQ(Bytes(*list, base + 3).size(), 32u);
   EXPECT_EQ(Bytes(*list, base + 5).size(), 32u);
   EXPECT_FALSE(list->isFieldExist(VID_CONTENT)) << "the list carries no configuration";

   for (uint16_t code : {CMD_GET_LAST_DEVICE_CONFIG_BACKUP, CMD_GET_DEVICE_CONFIG_BACKUP})
   {
      reader->clearSent();
      auto refused = backupRequest(*reader, code, 4);
      EXPECT_EQ(refused->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED) << "code " << code;
      EXPECT_FALSE(refused->isFieldExist(VID_CONTENT));
   }
   auto audit = reader->audit();
   ASSERT_EQ(audit.size(), 2u);
   for (const RecordedAuditRecord &record : audit)
   {
      EXPECT_EQ(record.text, L"Access denied on reading device configuration backup");
      EXPECT_FALSE(record.success);
   }
   EXPECT_EQ(backupRequest(*reader, CMD_START_DEVICE_CONFIG_BACKUP)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_TRUE(backups.startedJobs().empty());
   EXPECT_EQ(backupRequest(*reader, CMD_GET_DEVICE_CONFIG_BACKUPS, 0)->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reader->audit().size(), 2u) << "listing writes no record";
}

TEST_F(DeviceBackupRequestTest, TheBackupReaderGetsTheWholeRecord)
{
   backups.store(device->getId(), 4, RUNNING, STARTUP);
   auto backupReader = userSession();
   device->setUserAccess(backupReader->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DEVICE_BACKUP | OBJECT_ACCESS_CONTROL);

   auto one = backupRequest(*backupReader, CMD_GET_DEVICE_CONFIG_BACKUP, 4);
   ASSERT_EQ(one->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(one->getFieldAsInt64(VID_BACKUP_ID), 4);
   EXPECT_EQ(Bytes(*one, VID_CONTENT), RUNNING);
   EXPECT_EQ(Bytes(*one, VID_STARTUP_CONFIG), STARTUP);
   EXPECT_EQ(one->getFieldAsInt64(VID_RUNNING_CONFIG_SIZE), static_cast<int64_t>(RUNNING.size()));
   EXPECT_EQ(one->getFieldAsInt64(VID_STARTUP_CONFIG_SIZE), static_cast<int64_t>(STARTUP.size()));
   EXPECT_EQ(Bytes(*one, VID_RUNNING_CONFIG_HASH).size(), 32u);
   EXPECT_NE(Bytes(*one, VID_RUNNING_CONFIG_HASH), Bytes(*one, VID_STARTUP_CONFIG_HASH));
   EXPECT_EQ(one->getFieldAsUInt32(VID_CONFIG_IS_BINARY), 0u);
   EXPECT_TRUE(one->isFieldExist(VID_TIMESTAMP));
   EXPECT_TRUE(one->isFieldExist(VID_LAST_CHECK_TIME));

   backups.store(device->getId(), 6, STARTUP, RUNNING);
   auto latest = backupRequest(*backupReader, CMD_GET_LAST_DEVICE_CONFIG_BACKUP);
   ASSERT_EQ(latest->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(latest->getFieldAsInt64(VID_BACKUP_ID), 6);
   EXPECT_EQ(Bytes(*latest, VID_CONTENT), STARTUP);

   EXPECT_EQ(backupRequest(*backupReader, CMD_START_DEVICE_CONFIG_BACKUP)->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(backups.startedJobs(), std::vector<uint32_t>{device->getId()});
   EXPECT_TRUE(backupReader->audit().empty());
}

TEST_F(DeviceBackupRequestTest, RestoresAreRefusedOrStartedAsATask)
{
   auto source = Insert(std::make_shared<Node>(L"edge-source", Address(L"127.0.0.2"), 0));
   source->setDriver(&driver);
   backups.store(source->getId(), 7, RUNNING, "", false);
   backups.store(source->getId(), 8, RUNNING, STARTUP, true);
   auto restoreFrom = [&](uint32_t sourceId, int64_t backupId, bool startup)
   {
      return [=](OVCPMessage &msg)
      {
         msg.setField(VID_SOURCE_OBJECT_ID, sourceId);
         msg.setField(VID_BACKUP_ID, backupId);
         msg.setField(VID_USE_STARTUP_CONFIG, static_cast<int16_t>(startup ? 1 : 0));
      };
   };
   auto text = [](const std::string &config)
   { return [=](OVCPMessage &msg) { msg.setField(VID_CONTENT, reinterpret_cast<const uint8_t *>(config.data()), config.size()); }; };
   auto stranger = userSession();
   const struct
   {
      const char *what;
      RecordingClientSession *s;
      uint32_t targetId;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
   } cases[] = {
       {"missing target", &session, 0xFFFFFF, text(RUNNING), RCC_INVALID_OBJECT_ID},
       {"missing source, before any right", stranger.get(), device->getId(), restoreFrom(0xFFFFFF, 7, false), RCC_INVALID_OBJECT_ID},
       {"no restore right", stranger.get(), device->getId(), text(RUNNING), RCC_ACCESS_DENIED},
       {"binary backup", &session, device->getId(), restoreFrom(source->getId(), 8, false), RCC_INCOMPATIBLE_OPERATION},
       {"empty startup configuration", &session, device->getId(), restoreFrom(source->getId(), 7, true), RCC_INVALID_ARGUMENT},
       {"empty text", &session, device->getId(), text(""), RCC_INVALID_ARGUMENT},
       {"no text at all", &session, device->getId(), nullptr, RCC_INVALID_ARGUMENT},
   };
   for (const auto &c : cases)
   {
      auto reply = request(*c.s, CMD_RESTORE_DEVICE_CONFIG, c.targetId, c.fill);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
      EXPECT_FALSE(reply->isFieldExist(VID_TASK_ID)) << c.what;
   }

   for (const std::function<void(OVCPMessage &)> &fill :
        std::vector<std::function<void(OVCPMessage &)>>{text(RUNNING), restoreFrom(source->getId(), 7, false)})
   {
      auto started = request(session, CMD_RESTORE_DEVICE_CONFIG, device->getId(), fill);
      ASSERT_EQ(started->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      std::shared_ptr<BackgroundTask> task = GetBackgroundTask(started->getFieldAsUInt64(VID_TASK_ID));
      ASSERT_NE(task, nullptr) << "the reply names the restore's task";
      EXPECT_TRUE(WaitUntil([&] { return task->isFinished(); }));
   }
}
