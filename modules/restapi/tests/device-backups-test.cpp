// A node's configuration backups through the web API, served by the
// in-memory backup module with a text, a Latin-1 and a binary backup:
// listed, read (what no JSON string can hold comes Base64-encoded and
// flagged binary), the provider's failures and its absence; and restores
// from a backup or from text, run to their end by a driver of the test that
// keeps what reached the device, with the rights the server checks.
#include "audit-rows.h"
#include "json-text.h"
#include "memory-backup-module.h"
#include "restapi-server-fixture.h"
#include "wait-until.h"

#include <lookup-tree.h>

#include <ovcore-comm-device-backup.h>
#include <ovcore-comm.h>
#include <ovcore-objects-access-rights.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>

#include <ovbase64.h>
#include <ovbgtask.h>
#include <ovbytestream.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using Samples = MemoryBackupModule;

// The decoded bytes are returned as a std::string, which can hold zero bytes, so the result
// compares directly with the sample configurations. A failed decoding marks the test failed but
// does not stop it.
std::string FromBase64(json_t *value)
{
   std::vector<uint8_t> bytes;
   EXPECT_TRUE(Base64Decode(json_string_value(value), &bytes)) << JsonText(value);
   return std::string(bytes.begin(), bytes.end());
}

// A device that takes every configuration pushed to it and shows it back
// as its running one.
class RecordingDriver : public NetworkDeviceDriver
{
 public:
   // The name is kept as a pointer and not copied, so it has to outlive the driver, as the string
   // literals passed by the tests do. Passing false for canRestore gives a driver whose node must
   // be refused a restore.
   explicit RecordingDriver(const wchar_t *driverName, bool canRestore = true) : m_name(driverName), m_canRestore(canRestore) {}

   const wchar_t *getName() const override { return m_name; }
   bool isConfigRestoreSupported() override { return m_canRestore; }

   bool restoreConfig(DeviceContext *, const ByteStream &config, StringBuffer *, const std::function<void(int, int)> &) override
   {
      // Restores run in a background task of the server while the test reads the list from its own
      // thread, so the methods that touch the list take the lock.
      std::lock_guard<std::mutex> guard(m_lock);
      // Built from pointer and length, so a configuration with zero bytes or Latin-1 letters is
      // kept byte for byte.
      m_pushed.emplace_back(reinterpret_cast<const char *>(config.buffer()), config.size());
      return true;
   }
   bool getRunningConfig(DeviceContext *, ByteStream *output) override
   {
      std::lock_guard<std::mutex> guard(m_lock);
      // Before the first restore there is no last element to take. The output is then left
      // untouched and the call still succeeds, like a device with an empty configuration.
      if (!m_pushed.empty())
         output->write(m_pushed.back().data(), m_pushed.back().size());
      return true;
   }

   // Returns a copy made under the lock, so the caller can look through it while a task may still
   // be adding to the original.
   std::vector<std::string> pushed() const
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_pushed;
   }

 private:
   const wchar_t *m_name;
   bool m_canRestore;
   // Mutable so that pushed, which is const, can lock it.
   mutable std::mutex m_lock;
   std::vector<std::string> m_pushed;
};

// Reading the node, restoring to it and reading its backups are separate rights. The fixture's
// user has all three on both nodes, and the rights test hands out sets with one of them missing.
constexpr uint64_t RESTORER_RIGHTS = OBJECT_ACCESS_READ | ACCESS_RESTORE_CONFIG | OBJECT_ACCESS_READ_DEVICE_BACKUP;
} // namespace

// Fixture with two nodes that hold the same sample backups and share one recording driver: device
// is the one read from and restored to, source the one whose backups are restored. As they share
// the driver, a restore between them needs no force.
class DeviceBackupApiTest : public RestApiServerTest
{
 protected:
   // The audit records go through the background writer, which each read
   // of them restarts to flush it; it must not outlive the program's last
   // test.
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      StartDBWriter();
   }
   static void TearDownTestSuite() { StopDBWriter(); }

   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // The object store's reset empties the module list.
      backups.reset();
      backups.load(L"MEMBACKUP");
      // The interface takes its provider up in this call, so the module has to be loaded first.
      // WithoutProvider repeats the call for the same reason after changing what the module
      // reports.
      InitDeviceBackupInterface();
      // The user must exist before the nodes, because NewDevice grants the rights to this user's
      // identifier.
      user = NewUser();
      device = NewDevice(L"switch", &driver);
      source = NewDevice(L"source", &driver);
      // Backups are filed under the node's identifier, so this waits until the nodes have been
      // inserted.
      backups.storeSamples(device->getId());
      backups.storeSamples(source->getId());
   }
   void TearDown() override
   {
      ResetObjectStore();
      backups.reset();
      // Called after the module has been reset, so that the interface is set up from that state
      // and not from what the finished test left, such as a provider made unavailable.
      InitDeviceBackupInterface();
   }

   // A node the user may read, restore to and read backups of, with an
   // interactive SSH channel for the restore.
   std::shared_ptr<Node> NewDevice(const wchar_t *name, NetworkDeviceDriver *nodeDriver, uint64_t rights = RESTORER_RIGHTS)
   {
      auto node = Insert(std::make_shared<Node>(name, Address(L"10.159.0.1"), 0));
      // Gives the node a channel that a restore can use. The refusal test clears these flags again
      // to get a node with none.
      node->setCapabilities(NC_IS_SSH | NC_SSH_INTERACTIVE_CHANNEL);
      node->setDriver(nodeDriver);
      // Rights go to the fixture's own user only; a test with further users has to grant theirs
      // itself.
      node->setUserAccess(user.id, rights);
      return node;
   }

   // The tail brings its own leading slash: for object 12, "/restore-device-config" gives
   // "/v1/objects/12/restore-device-config".
   static std::string Path(const NetObj &object, const std::string &tail)
   {
      return "/v1/objects/" + std::to_string(object.getId()) + tail;
   }

   // Changing the status alone would not be enough, since the interface has already been
   // initialised in SetUp. Nothing here undoes it, so the provider stays away for the rest of the
   // test.
   void WithoutProvider()
   {
      backups.initializeStatus = DeviceBackupApiStatus::PROVIDER_UNAVAILABLE;
      InitDeviceBackupInterface();
   }

   // The task of a 202 answer, once it ended.
   static std::shared_ptr<BackgroundTask> FinishedTask(const ApiReply &reply)
   {
      json_t *taskId = json_object_get(reply.json.get(), "taskId");
      EXPECT_TRUE(json_is_integer(taskId)) << reply.body;
      std::shared_ptr<BackgroundTask> task = GetBackgroundTask(json_integer_value(taskId));
      EXPECT_NE(task, nullptr) << reply.body;
      // An unknown task is returned as null, which the check above has already reported. The guard
      // keeps the wait from using the null pointer.
      if (task != nullptr)
      {
         // A task that does not end in time is reported here but still returned, so callers that
         // care about the outcome look at its state themselves.
         EXPECT_TRUE(WaitUntil([&] { return task->isFinished(); }, 30000));
      }
      return task;
   }

   // One instance serves all tests, so what a test sets in it would carry over if SetUp and
   // TearDown did not reset it.
   MemoryBackupModule &backups = MemoryBackupModule::get();
   // Declared before the nodes that are given its address. Members are destroyed in reverse order,
   // so the driver outlives the fixture's own pointers to those nodes.
   RecordingDriver driver{L"TEST-RESTORE"};
   ApiUser user;
   std::shared_ptr<Node> device;
   std::shared_ptr<Node> source;
};

// Metadata only, in the provider's order; the list goes by the provider's
// flag, as its entries carry no configurations to look at.
TEST_F(DeviceBackupApiTest, ListSummarisesEveryBackupOfTheNode)
{
   ApiReply reply = Get(user, Path(*device, "/device-config-backups"));
   ASSERT_EQ(reply.status, 200) << reply.body;
   ASSERT_EQ(json_array_size(reply.json.get()), 3u) << reply.body;
   json_t *first = json_array_get(reply.json.get(), 0);
   // The whole list of keys is compared, so a configuration that slipped into the summary would
   // fail the test just like a missing field.
   EXPECT_EQ(JsonKeys(first), (std::vector<std::string>{"id", "timestamp", "lastCheckTime", "isBinary", "runningConfigSize",
                                                        "runningConfigHash", "startupConfigSize", "startupConfigHash"}));
   EXPECT_TRUE(json_is_string(json_object_get(first, "timestamp"))) << reply.body;
   EXPECT_TRUE(json_is_null(json_object_get(first, "lastCheckTime"))) << reply.body;

   // The Latin-1 backup is expected with isBinary false here, although reading the same backup
   // answers true. The list passes on the provider's flag, while the read looks at the bytes.
   struct Expected
   {
      int64_t id;
      bool isBinary;
      std::string running;
      std::string startup;
   } expected[] = {{Samples::TEXT_BACKUP, false, Samples::TEXT_CONFIG, ""},
                   {Samples::LATIN1_BACKUP, false, Samples::LATIN1_CONFIG, Samples::TEXT_CONFIG},
                   {Samples::BINARY_BACKUP, true, Samples::BINARY_CONFIG, ""}};
   for (size_t i = 0; i < std::size(expected); i++)
   {
      SCOPED_TRACE(i);
      json_t *entry = json_array_get(reply.json.get(), i);
      EXPECT_EQ(json_integer_value(json_object_get(entry, "id")), expected[i].id);
      EXPECT_EQ(json_is_true(json_object_get(entry, "isBinary")), expected[i].isBinary);
      EXPECT_EQ(json_integer_value(json_object_get(entry, "runningConfigSize")), static_cast<json_int_t>(expected[i].running.size()));
      // JsonText gives the value as JSON text, quotes included, so they are added to the expected
      // hash; a null in its place would not match.
      EXPECT_EQ(JsonText(json_object_get(entry, "runningConfigHash")), '"' + Samples::hashText(expected[i].running) + '"');
      EXPECT_EQ(json_integer_value(json_object_get(entry, "startupConfigSize")), static_cast<json_int_t>(expected[i].startup.size()));
      EXPECT_EQ(JsonText(json_object_get(entry, "startupConfigHash")), '"' + Samples::hashText(expected[i].startup) + '"');
   }
}

// Text comes as it is, a zero byte included; a Latin-1 configuration would
// be no JSON string, so the backup comes as a binary one, both its
// configurations Base64-encoded; an empty configuration is null.
TEST_F(DeviceBackupApiTest, ReadSendsTextAsItIsAndAnythingElseAsBase64)
{
   const std::string withZero("line 1\0line 2\n", 14);
   // Stored under 4, as the samples already take 1 to 3.
   backups.store(device->getId(), 4, withZero, "");
   struct Case
   {
      int64_t id;
      bool isBinary;
      std::string running;
      std::string startup; // empty: null
   } cases[] = {{Samples::TEXT_BACKUP, false, Samples::TEXT_CONFIG, ""},
                {Samples::LATIN1_BACKUP, true, Samples::LATIN1_CONFIG, Samples::TEXT_CONFIG},
                {Samples::BINARY_BACKUP, true, Samples::BINARY_CONFIG, ""},
                {4, false, withZero, ""}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.id);
      ApiReply reply = Get(user, Path(*device, "/device-config-backups/" + std::to_string(c.id)));
      ASSERT_EQ(reply.status, 200) << reply.body;
      // The body is parsed again with JSON_ALLOW_NUL, because jansson by default refuses a string
      // with an escaped zero byte and backup 4 contains one.
      JsonDocument parsed(json_loadb(reply.body.data(), reply.body.size(), JSON_ALLOW_NUL, nullptr));
      json_t *backup = parsed.get();
      // The eight fields of the list and the two configurations.
      EXPECT_EQ(JsonKeys(backup).size(), 10u) << reply.body;
      EXPECT_EQ(json_integer_value(json_object_get(backup, "id")), c.id);
      EXPECT_EQ(json_is_true(json_object_get(backup, "isBinary")), c.isBinary) << reply.body;
      // The size counts the configuration's own bytes, not the longer Base64 text that may carry
      // it.
      EXPECT_EQ(json_integer_value(json_object_get(backup, "runningConfigSize")), static_cast<json_int_t>(c.running.size()));
      json_t *running = json_object_get(backup, "runningConfig");
      json_t *startup = json_object_get(backup, "startupConfig");
      // One flag covers both configurations. The Latin-1 backup's startup configuration is plain
      // text, yet it comes as Base64 because the running one next to it cannot be sent as text.
      if (c.isBinary)
      {
         EXPECT_EQ(FromBase64(running), c.running);
         if (!c.startup.empty())
         {
            EXPECT_EQ(FromBase64(startup), c.startup);
         }
      }
      else
      {
         ASSERT_TRUE(json_is_string(running)) << reply.body;
         EXPECT_EQ(std::string(json_string_value(running), json_string_length(running)), c.running);
      }
      if (c.startup.empty())
      {
         EXPECT_TRUE(json_is_null(startup)) << reply.body;
      }
   }
}

TEST_F(DeviceBackupApiTest, ListAndReadRefusals)
{
   // This user may read the node but not its backups, which is the one thing the audited refusal
   // at the end is about.
   ApiUser reader = NewUser();
   device->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   auto container = Insert(std::make_shared<Container>(L"rack row"));
   // The user gets the rights on the container too, so that the refusal is about the kind of
   // object and not about access.
   container->setUserAccess(user.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DEVICE_BACKUP);
   std::string list = Path(*device, "/device-config-backups");
   // Object 4000000000 still fits into 32 bits, so it is a valid identifier that finds nothing and
   // gives 404, whereas 0 is invalid and gives 400. A backup the provider does not know is passed
   // on as its failure with 500, while a restore from an unknown backup answers 404.
   struct Case
   {
      const char *what;
      ApiUser by;
      std::string path;
      int status;
      std::string reason;
   } cases[] = {
       {"identifier 0", user, "/v1/objects/0/device-config-backups", 400, "Invalid object ID"},
       {"no object", user, "/v1/objects/4000000000/device-config-backups/1", 404, ""},
       {"a container", user, Path(*container, "/device-config-backups"), 400, "Object is not a node"},
       {"list without read", NewUser(), list, 403, ""},
       {"backup 0", user, list + "/0", 400, "Invalid backup ID"},
       {"negative backup", user, list + "/-3", 400, "Invalid backup ID"},
       {"unknown backup", user, list + "/99", 500, "External API error"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Get(c.by, c.path);
      EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.what;
      // An empty reason in the table stands for an answer without any body.
      if (c.reason.empty())
      {
         EXPECT_EQ(reply.body, "") << c.what;
      }
   }

   // The mark is taken right before the request, so the rows read after it leave out whatever the
   // earlier requests recorded.
   int32_t mark = GetLastAuditRecordId();
   ApiReply refused = Get(reader, list + "/1");
   EXPECT_EQ(refused.status, 403);
   EXPECT_EQ(refused.body, "");
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].subsystem, L"OBJECTS");
   EXPECT_FALSE(rows[0].success);
   EXPECT_EQ(rows[0].userId, reader.id);
   EXPECT_EQ(rows[0].objectId, device->getId());
   EXPECT_EQ(rows[0].message, L"Access denied on reading device configuration backup");
}

// A provider that cannot list or read answers 501 for what it does not
// implement and 500 otherwise; without one, 500 "Service provider
// unavailable".
TEST_F(DeviceBackupApiTest, ProviderFailuresAndNoProvider)
{
   struct Case
   {
      const char *what;
      DeviceBackupApiStatus status;
      int httpStatus;
      const char *reason;
   } cases[] = {{"not implemented", DeviceBackupApiStatus::NOT_IMPLEMENTED, 501, "Function not implemented"},
                {"external failure", DeviceBackupApiStatus::EXTERNAL_API_ERROR, 500, "External API error"},
                {"no provider", DeviceBackupApiStatus::PROVIDER_UNAVAILABLE, 500, "Service provider unavailable"}};
   // The case without a provider has to stay last: WithoutProvider is not undone inside the loop,
   // so a case after it would no longer reach the module.
   for (const Case &c : cases)
   {
      // The missing provider is a matter of initialisation, the two other failures are what the
      // module answers when called, so they are set in different places.
      if (c.status == DeviceBackupApiStatus::PROVIDER_UNAVAILABLE)
         WithoutProvider();
      else
         backups.status = c.status;
      for (const char *tail : {"/device-config-backups", "/device-config-backups/1"})
      {
         ApiReply reply = Get(user, Path(*device, tail));
         EXPECT_EQ(reply.status, c.httpStatus) << c.what << tail;
         EXPECT_EQ(Reason(reply), c.reason) << c.what << tail;
      }
   }
}

// The bytes that reach the device are the backup's own (Latin-1 stays
// Latin-1) or the client's text.
TEST_F(DeviceBackupApiTest, RestoreRunsTheServersTaskToTheDevice)
{
   // The node with this driver serves only as a source. The restore from it must go through the
   // target's driver, so this one is expected to stay empty at the end.
   RecordingDriver otherDriver(L"OTHER");
   auto otherSource = NewDevice(L"other source", &otherDriver);
   backups.storeSamples(otherSource->getId());
   std::string id = std::to_string(source->getId());
   struct Case
   {
      const char *what;
      std::string body;
      std::string pushed;
   } cases[] = {
       {"text", R"({"config": "hostname edge-1\nbanner motd \"Gr\u00fc\u00df Gott\"\n"})",
        "hostname edge-1\nbanner motd \"Gr\xC3\xBC\xC3\x9F Gott\"\n"},
       {"running of a backup", R"({"sourceObjectId": )" + id + R"(, "backupId": 1})", Samples::TEXT_CONFIG},
       {"Latin-1 running", R"({"sourceObjectId": ")" + id + R"(", "backupId": "2"})", Samples::LATIN1_CONFIG},
       {"startup", R"({"sourceObjectId": )" + id + R"(, "backupId": 2, "useStartupConfig": "true"})", Samples::TEXT_CONFIG},
       {"another driver, forced", R"({"sourceObjectId": )" + std::to_string(otherSource->getId()) + R"(, "backupId": 1, "force": 1})",
        Samples::TEXT_CONFIG},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      ApiReply reply = Post(user, Path(*device, "/restore-device-config"), c.body);
      // The answer only says that the restore was accepted. It runs afterwards, so the driver may
      // be looked at only once the task has ended.
      ASSERT_EQ(reply.status, 202) << reply.body;
      EXPECT_EQ(JsonKeys(reply.json.get()), std::vector<std::string>{"taskId"});
      std::shared_ptr<BackgroundTask> task = FinishedTask(reply);
      ASSERT_NE(task, nullptr);
      EXPECT_EQ(task->getState(), BackgroundTaskState::COMPLETED) << task->getFailureReason().cstr();
      // Asserted, not expected, because taking the last element of an empty list on the next line
      // would be undefined.
      ASSERT_FALSE(driver.pushed().empty());
      // The driver keeps what the earlier cases pushed, so the last entry is the one that belongs
      // to this case.
      EXPECT_EQ(driver.pushed().back(), c.pushed);
   }
   EXPECT_TRUE(otherDriver.pushed().empty());
}

TEST_F(DeviceBackupApiTest, RestoreRefusals)
{
   RecordingDriver otherDriver(L"OTHER");
   RecordingDriver readOnlyDriver(L"READ-ONLY", false);
   auto otherSource = NewDevice(L"other source", &otherDriver);
   backups.storeSamples(otherSource->getId());
   auto readOnly = NewDevice(L"read-only", &readOnlyDriver);
   auto unreachable = NewDevice(L"unreachable", &driver);
   // NewDevice has given the node its SSH flags; clearing them leaves no way to reach it, although
   // its driver could restore.
   unreachable->setCapabilities(0);
   auto container = Insert(std::make_shared<Container>(L"rack row"));
   std::string id = std::to_string(source->getId());
   std::string fromBackup1 = R"({"sourceObjectId": )" + id + R"(, "backupId": 1})";
   // The source past 32 bits is the real source's identifier plus 4294967296. Cut to 32 bits it
   // would name the real source again, for example 4294967308 would become 12, so the refusal
   // shows that the number is not cut. A config that is not a string counts as not given.
   struct Case
   {
      const char *what;
      std::shared_ptr<Node> target;
      std::string body;
      int status;
      std::string reason;
   } cases[] = {
       {"no body", device, "", 400, "Request body is missing"},
       {"neither", device, "{}", 400, "Either sourceObjectId or config must be provided"},
       {"config no text", device, R"({"config": 5})", 400, "Either sourceObjectId or config must be provided"},
       {"unknown source", device, R"({"sourceObjectId": 4000000000})", 400, "Invalid source object ID"},
       {"source not a node", device, R"({"sourceObjectId": )" + std::to_string(container->getId()) + "}", 400, "Invalid source object ID"},
       {"source past 32 bits", device, R"({"sourceObjectId": )" + std::to_string(source->getId() + (int64_t(1) << 32)) + "}", 400,
        "Invalid source object ID"},
       {"empty text", device, R"({"config": ""})", 400, "Configuration is empty"},
       {"empty startup", device, R"({"sourceObjectId": )" + id + R"(, "backupId": 1, "useStartupConfig": true})", 400,
        "Configuration is empty"},
       {"binary backup", device, R"({"sourceObjectId": )" + id + R"(, "backupId": 3})", 400,
        "Binary configuration backup cannot be restored"},
       {"unknown backup", device, R"({"sourceObjectId": )" + id + R"(, "backupId": 99})", 404, "Cannot retrieve requested backup"},
       {"another driver", device, R"({"sourceObjectId": )" + std::to_string(otherSource->getId()) + R"(, "backupId": 1})", 409,
        "Device driver of target node differs from device driver of source node (set \"force\" to apply anyway)"},
       {"driver cannot restore", readOnly, R"({"config": "x"})", 400,
        "Configuration restore is not supported by device driver of target node"},
       {"no channel", unreachable, R"({"config": "x"})", 400, "Neither interactive SSH nor NETCONF is available on target node"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(user, Path(*c.target, "/restore-device-config"), c.body);
      EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.what;
   }

   // Set after the loop, because it makes each later retrieval from the module fail, and the cases
   // above need theirs to work.
   backups.status = DeviceBackupApiStatus::NOT_IMPLEMENTED;
   ApiReply notImplemented = Post(user, Path(*device, "/restore-device-config"), fromBackup1);
   EXPECT_EQ(notImplemented.status, 501);
   EXPECT_EQ(Reason(notImplemented), "Backup provider does not support backup retrieval");

   // Without a provider no backup can be had, but a client's text needs none.
   WithoutProvider();
   ApiReply noProvider = Post(user, Path(*device, "/restore-device-config"), fromBackup1);
   // To the client, a restore without a provider looks the same as one from an unknown backup: 404
   // with the same reason.
   EXPECT_EQ(noProvider.status, 404);
   EXPECT_EQ(Reason(noProvider), "Cannot retrieve requested backup");
   ApiReply text = Post(user, Path(*device, "/restore-device-config"), R"({"config": "hostname x\n"})");
   EXPECT_EQ(text.status, 202) << text.body;
   // The task has to end before the driver's list is compared, or the push might not be there yet.
   FinishedTask(text);
   // The whole list is compared, not its last entry, so this also proves that none of the refused
   // restores above reached the device.
   EXPECT_EQ(driver.pushed(), std::vector<std::string>{"hostname x\n"});
}

// The server asks the right to upload to the target and the right to read
// the source's backups, and records each refusal; nothing reaches the
// device.
TEST_F(DeviceBackupApiTest, RestoreNeedsTheRightsOnTargetAndSource)
{
   // The reader lacks the right to restore to the target. The uploader, set up next, has that one
   // but may not read the source's backups.
   ApiUser reader = NewUser();
   device->setUserAccess(reader.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DEVICE_BACKUP);
   ApiUser uploader = NewUser();
   device->setUserAccess(uploader.id, OBJECT_ACCESS_READ | ACCESS_RESTORE_CONFIG);
   source->setUserAccess(uploader.id, OBJECT_ACCESS_READ);
   std::string fromBackup = R"({"sourceObjectId": )" + std::to_string(source->getId()) + R"(, "backupId": 1})";
   // The reader has been given nothing on the source either, yet the second case expects the
   // refusal to name the target. So the target's right is checked first, and the source's only
   // when that one is held.
   struct Case
   {
      const char *what;
      ApiUser by;
      std::string body;
      uint32_t auditedObject;
      std::wstring auditText;
   } cases[] = {
       {"text, no upload right", reader, R"({"config": "hostname x\n"})", device->getId(), L"Access denied on device configuration restore"},
       {"backup, no upload right", reader, fromBackup, device->getId(), L"Access denied on device configuration restore"},
       {"backup, no read right on the source", uploader, fromBackup, source->getId(),
        L"Access denied on reading device configuration backup for restore"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      int32_t mark = GetLastAuditRecordId();
      ApiReply reply = Post(c.by, Path(*device, "/restore-device-config"), c.body);
      EXPECT_EQ(reply.status, 403);
      EXPECT_EQ(reply.body, "");
      std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
      // One row per refusal: the request stops at the first missing right and does not go on to
      // record a second one.
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_FALSE(rows[0].success);
      EXPECT_EQ(rows[0].userId, c.by.id);
      EXPECT_EQ(rows[0].objectId, c.auditedObject);
      EXPECT_EQ(rows[0].message, c.auditText);
   }
   EXPECT_TRUE(driver.pushed().empty());
}
