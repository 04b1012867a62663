// The device backup functions on the in-memory backup module with a text,
// a Latin-1 and a binary backup: called directly for each function's
// answers, choices, size caps and refusals, and by the model in a chat of
// the real assistant against the tests' language-model service.
#include "aikit-fixture.h"
#include "aikit.h"
#include "device-backups.h"
#include "json-text.h"
#include "memory-backup-module.h"

#include <ovcore-comm-device-backup.h>
#include <ovcore-comm.h>

#include <ovbase64.h>

#include <string>
#include <vector>

namespace
{
using Samples = MemoryBackupModule;

// The rights the five functions need between them: read for the status and the list,
// read-device-backup for content and comparison, control for starting a job.
// RefusalsOfEveryFunction holds back the one that matters in each case.
constexpr uint64_t BACKUP_RIGHTS = OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DEVICE_BACKUP | OBJECT_ACCESS_CONTROL;

// Returns the decoded bytes as a string that may contain zero bytes, so it can be compared
// directly with a sample configuration.
std::string FromBase64(json_t *value)
{
   std::vector<uint8_t> bytes;
   EXPECT_TRUE(Base64Decode(json_string_value(value), &bytes)) << SortedJsonText(value);
   return std::string(bytes.begin(), bytes.end());
}

// The member as the model reads it: a text's own bytes, a binary one's
// decoded, "null" for none.
std::string ConfigAsRead(json_t *object, const char *member, bool base64)
{
   json_t *value = json_object_get(object, member);
   // An absent member is a null pointer, which json_is_null does not accept as JSON null. It falls
   // through to "<missing>", so a dropped member cannot pass for an empty configuration.
   if (json_is_null(value))
      return "null";
   if (!json_is_string(value))
      return "<missing>";
   return base64 ? FromBase64(value) : std::string(json_string_value(value), json_string_length(value));
}

// Tests steer the module by setting its status, lastJob and initializeStatus members, then call
// the functions as a user with full backup rights on one node. That node starts with three
// backups: 1 is text, 2 is Latin-1 and 3, the newest, is binary.
class DeviceBackupFunctionsTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      // The object store's reset after each test empties the module list.
      backups.reset();
      backups.load(L"MEMBACKUP");
      // Comes after load, so that the interface is set up with the module already in place.
      InitDeviceBackupInterface();
      user = NewUser();
      node = AddNode(L"core-switch");
      node->setUserAccess(user, BACKUP_RIGHTS);
      // Backups are filed under the node's ID, so the node has to exist first.
      backups.storeSamples(node->getId());
   }
   void TearDown() override
   {
      AIKitTest::TearDown();
      // The module is shared through get() and not owned by the fixture, so changed states, stored
      // backups and started jobs are reset here. The interface is then set up again to match.
      backups.reset();
      InitDeviceBackupInterface();
   }

   // The new status takes effect through the second initialization, so the order matters. Nothing
   // in a test undoes it, which is why the tests call this after their checks with a working
   // provider.
   void WithoutProvider()
   {
      backups.initializeStatus = DeviceBackupApiStatus::PROVIDER_UNAVAILABLE;
      InitDeviceBackupInterface();
   }

   // Builds the arguments around the node's numeric ID. Further members come without braces: for a
   // node with ID 5, "backupId": 2 gives {"object": 5, "backupId": 2}. With none, the comma is
   // left out to keep the JSON valid.
   std::string On(const std::string &more = "") const
   {
      return R"({"object": )" + std::to_string(node->getId()) + (more.empty() ? "" : ", " + more) + "}";
   }

   MemoryBackupModule &backups = MemoryBackupModule::get();
   uint32_t user = 0;
   std::shared_ptr<Node> node;
};
} // namespace

TEST_F(DeviceBackupFunctionsTest, StatusTellsRegistrationAndTheLastJob)
{
   struct Case
   {
      const char *what;
      // Answers whether the device is registered; lastJob below carries a separate status for
      // reading the job.
      DeviceBackupApiStatus status;
      // The first member tells whether the job could be read, the second is its result, then come
      // time and message. Result 1 reads as FAILED, an unlisted one such as 7 as UNKNOWN, and time
      // 0 as null.
      DeviceBackupJobStatus lastJob;
      const char *expected;
   } cases[] = {
       {"successful", DeviceBackupApiStatus::SUCCESS, Samples::DEFAULT_LAST_JOB,
        R"({"registered": true, "lastJob": {"status": "SUCCESSFUL", "timestamp": "2023-11-14T22:13:20Z", "message": "done"}})"},
       {"failed, never timed",
        DeviceBackupApiStatus::SUCCESS,
        {DeviceBackupApiStatus::SUCCESS, 1, 0, L"timeout"},
        R"({"registered": true, "lastJob": {"status": "FAILED", "timestamp": null, "message": "timeout"}})"},
       {"other result",
        DeviceBackupApiStatus::SUCCESS,
        {DeviceBackupApiStatus::SUCCESS, 7, 0, L""},
        R"({"registered": true, "lastJob": {"status": "UNKNOWN", "timestamp": null, "message": ""}})"},
       {"job unreadable",
        DeviceBackupApiStatus::SUCCESS,
        {DeviceBackupApiStatus::EXTERNAL_API_ERROR, 0, 0, L""},
        R"({"registered": true, "lastJobError": "External API error"})"},
       {"not registered", DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, Samples::DEFAULT_LAST_JOB, R"({"registered": false})"},
   };
   // In the unregistered case a successful job is still set, yet the answer must not mention it.
   for (const Case &c : cases)
   {
      backups.status = c.status;
      backups.lastJob = c.lastJob;
      EXPECT_EQ(Call(F_GetBackupStatus, On().c_str(), user), c.expected) << c.what;
   }
   // A missing provider looks the same as an unregistered device here, while get-backup-list
   // reports it as an error.
   WithoutProvider();
   EXPECT_EQ(Call(F_GetBackupStatus, On().c_str(), user), R"({"registered": false})");
}

TEST_F(DeviceBackupFunctionsTest, ListGivesEachBackupsSizesAndHashes)
{
   JsonDocument list = CallJson(F_GetBackupList, On().c_str(), user);
   ASSERT_EQ(json_array_size(list.get()), 3u);
   json_t *text = json_array_get(list.get(), 0);
   // The first sample has no startup configuration. The list shows that as size 0 with the hash of
   // the empty text, where get-backup-content gives null.
   std::string expected = R"({"id": 1, "timestamp": "2023-11-14T22:13:20Z", "runningConfigSize": )" +
                          std::to_string(Samples::TEXT_CONFIG.size()) + R"(, "startupConfigSize": 0, "runningConfigHash": ")" +
                          Samples::hashText(Samples::TEXT_CONFIG) + R"(", "startupConfigHash": ")" + Samples::hashText("") +
                          R"(", "isBinary": false})";
   // json_array_get only lends the element, so JsonResult is handed a reference of its own and the
   // list keeps its. Comparing the text also fixes the order of the members.
   EXPECT_EQ(JsonResult(json_incref(text)), expected);
   EXPECT_TRUE(json_is_true(json_object_get(json_array_get(list.get(), 2), "isBinary")));

   backups.status = DeviceBackupApiStatus::NOT_IMPLEMENTED;
   EXPECT_EQ(Call(F_GetBackupList, On().c_str(), user), "Error: Function not implemented");
   // The status set above is still in place, but the missing provider decides the answer.
   WithoutProvider();
   EXPECT_EQ(Call(F_GetBackupList, On().c_str(), user), "Error: Service provider unavailable");
}

// A Latin-1 configuration would be no JSON string: its backup comes as a
// binary one, both configurations Base64-encoded.
TEST_F(DeviceBackupFunctionsTest, ContentSendsTextAsItIsAndAnythingElseAsBase64)
{
   // isBinary holds for the whole backup, so both configurations are read back by the same rule.
   // In the Latin-1 backup the startup configuration is plain text and still arrives encoded.
   struct Case
   {
      int64_t id;
      bool isBinary;
      std::string running;
      std::string startup;
   } cases[] = {{Samples::TEXT_BACKUP, false, Samples::TEXT_CONFIG, "null"},
                {Samples::LATIN1_BACKUP, true, Samples::LATIN1_CONFIG, Samples::TEXT_CONFIG},
                {Samples::BINARY_BACKUP, true, Samples::BINARY_CONFIG, "null"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.id);
      JsonDocument content = CallJson(F_GetBackupContent, On(R"("backupId": )" + std::to_string(c.id)).c_str(), user);
      // The expected names are not in alphabetical order, so this checks the order of the answer
      // as well as its members.
      EXPECT_EQ(JsonKeys(content.get()), (std::vector<std::string>{"id", "timestamp", "isBinary", "runningConfig", "startupConfig"}));
      EXPECT_EQ(json_integer_value(json_object_get(content.get(), "id")), c.id);
      EXPECT_EQ(json_is_true(json_object_get(content.get(), "isBinary")), c.isBinary);
      EXPECT_EQ(ConfigAsRead(content.get(), "runningConfig", c.isBinary), c.running);
      EXPECT_EQ(ConfigAsRead(content.get(), "startupConfig", c.isBinary), c.startup);
   }
   // No backupId is given here, so the error comes from the request for the latest backup.
   backups.status = DeviceBackupApiStatus::EXTERNAL_API_ERROR;
   EXPECT_EQ(Call(F_GetBackupContent, On().c_str(), user), "Error: External API error");
}

TEST_F(DeviceBackupFunctionsTest, ContentReadsTheBackupAskedForOrTheLatest)
{
   struct Case
   {
      // Raw JSON pasted into the arguments, so the type counts as well as the value. Quoted
      // numbers are read, also in hexadecimal: "0x2" is 2. Zero, negative numbers and the real 2.0
      // select the latest backup, 3, while true counts as 1.
      const char *backupId;
      int64_t id;
   } cases[] = {{nullptr, 3}, {"0", 3}, {"-1", 3}, {R"("-1")", 3}, {"2.0", 3}, {R"("0x2")", 2}, {R"("2")", 2}, {"true", 1}};
   for (const Case &c : cases)
   {
      std::string arguments = (c.backupId != nullptr) ? On(std::string(R"("backupId": )") + c.backupId) : On();
      JsonDocument content = CallJson(F_GetBackupContent, arguments.c_str(), user);
      EXPECT_EQ(json_integer_value(json_object_get(content.get(), "id")), c.id) << arguments;
   }
}

// One configuration member carries at most 64 KiB of text or a Base64 form
// below 65533 characters; a cut never splits a character, which would
// leave no JSON string to send.
TEST_F(DeviceBackupFunctionsTest, ContentIsCutToWhatOneResultCarries)
{
   // One byte short of the 65536 limit, so the two-byte character appended in the third case takes
   // up bytes 65536 and 65537. The cut moves back to 65535 bytes, and the notice gives the full
   // size: 65535 + 2 + 1 = 65538.
   std::string a65535(65535, 'a');
   struct Case
   {
      const char *what;
      // A std::string built with an explicit length keeps the zero byte of the fourth case; a
      // plain literal would end there and the case would test nothing.
      std::string config;
      // How the backup is marked when stored. The Latin-1 case is marked as text and still gets
      // the binary notice, because its bytes are not valid UTF-8.
      bool flagged;
      std::string expected; // as the model reads it
   } cases[] = {
       {"text of 65536 bytes", std::string(65536, 'a'), false, std::string(65536, 'a')},
       {"text of 65537 bytes", std::string(65537, 'a'), false,
        std::string(65536, 'a') + "\n\n[Config truncated - original size: 65537 bytes]"},
       {"a character across the cut", a65535 + "\xC3\xA9" + "b", false, a65535 + "\n\n[Config truncated - original size: 65538 bytes]"},
       {"text up to a zero byte", std::string("hostname a\0garbage", 18), false, "hostname a"},
       {"binary of 49149 bytes", std::string(49149, '\xFF'), true, std::string(49149, '\xFF')},
       {"binary of 49150 bytes", std::string(49150, '\xFF'), true, "[Binary config truncated - original size: 49150 bytes]"},
       {"Latin-1 of 49150 bytes", std::string(49150, '\xE9'), false, "[Binary config truncated - original size: 49150 bytes]"},
   };
   for (const Case &c : cases)
   {
      // ID 10 stays clear of the samples 1 to 3.
      backups.store(node->getId(), 10, c.config, "", c.flagged);
      JsonDocument content = CallJson(F_GetBackupContent, On(R"("backupId": 10)").c_str(), user);
      json_t *running = json_object_get(content.get(), "runningConfig");
      // A binary configuration that is too large is replaced by a plain notice, not cut. That
      // notice starts with '[' and must not be decoded, even in a backup flagged as binary.
      bool base64 = json_is_true(json_object_get(content.get(), "isBinary")) && (c.expected[0] != '[');
      EXPECT_EQ(ConfigAsRead(content.get(), "runningConfig", base64), c.expected) << c.what;
      if (base64)
      {
         // 49149 bytes are 16383 groups of three, and four characters for each make 65532. One
         // byte more starts another group and gives 65536, which is over the limit.
         EXPECT_EQ(json_string_length(running), 65532u) << c.what;
      }
   }
}

TEST_F(DeviceBackupFunctionsTest, StartRunsAJobForARegisteredNode)
{
   EXPECT_EQ(Call(F_StartBackup, On().c_str(), user), "Configuration backup job started successfully");
   // Comparing the whole list shows that one job was started, and for this node.
   EXPECT_EQ(backups.startedJobs(), std::vector<uint32_t>{node->getId()});
   backups.status = DeviceBackupApiStatus::DEVICE_NOT_REGISTERED;
   EXPECT_EQ(Call(F_StartBackup, On().c_str(), user), "Error: Device is not registered for configuration backup");
   // A missing provider gives the same refusal as an unregistered device.
   WithoutProvider();
   EXPECT_EQ(Call(F_StartBackup, On().c_str(), user), "Error: Device is not registered for configuration backup");
   // Still the one job from the first call: neither refusal started another.
   EXPECT_EQ(backups.startedJobs().size(), 1u);
}

// Each side is encoded on its own: Latin-1 running beside text, and that
// same backup's startup configuration, which is text.
TEST_F(DeviceBackupFunctionsTest, CompareSetsTwoConfigurationsSideBySide)
{
   struct Case
   {
      // Without a type the running configurations are compared. "Startup" with a capital is not
      // recognized as startup: it selects the running ones too, yet is echoed as it was sent.
      const char *configType; // null: none given
      const char *echoed;
      std::string first;
      bool secondBinary;
      std::string second;
   } cases[] = {
       {nullptr, "running", Samples::TEXT_CONFIG, true, Samples::LATIN1_CONFIG},
       {"startup", "startup", "null", false, Samples::TEXT_CONFIG},
       {"Startup", "Startup", Samples::TEXT_CONFIG, true, Samples::LATIN1_CONFIG},
   };
   for (const Case &c : cases)
   {
      // One ID is a string and the other a number, as both forms are accepted.
      std::string more = R"("backupId1": "1", "backupId2": 2)";
      if (c.configType != nullptr)
         more += std::string(R"(, "configType": ")") + c.configType + '"';
      JsonDocument comparison = CallJson(F_CompareBackups, On(more).c_str(), user);
      SCOPED_TRACE(more);
      EXPECT_EQ(Text(comparison.get(), "configType"), c.echoed);
      json_t *first = json_object_get(comparison.get(), "backup1");
      json_t *second = json_object_get(comparison.get(), "backup2");
      EXPECT_EQ(JsonKeys(first), (std::vector<std::string>{"id", "timestamp", "isBinary", "config"}));
      EXPECT_EQ(json_integer_value(json_object_get(second, "id")), 2);
      EXPECT_FALSE(json_is_true(json_object_get(first, "isBinary")));
      EXPECT_EQ(ConfigAsRead(first, "config", false), c.first);
      // For "startup" this is false although backup 2 counts as binary in get-backup-content: here
      // the flag describes the one configuration sent, not the backup.
      EXPECT_EQ(json_is_true(json_object_get(second, "isBinary")), c.secondBinary);
      EXPECT_EQ(ConfigAsRead(second, "config", c.secondBinary), c.second);
   }

   // Zero and negative IDs count as not given, so there is no fallback to the latest backup as in
   // get-backup-content. Errors name the ID as it was read: "0x9" is reported as 9.
   struct Failure
   {
      const char *ids;
      const char *expected;
   } failures[] = {
       {R"("backupId1": 1)", "Error: Both backupId1 and backupId2 must be provided"},
       {R"("backupId1": 0, "backupId2": 2)", "Error: Both backupId1 and backupId2 must be provided"},
       {R"("backupId1": 1, "backupId2": "-2")", "Error: Both backupId1 and backupId2 must be provided"},
       {R"("backupId1": 9, "backupId2": 2)", "Error: Failed to get backup 9: External API error"},
       {R"("backupId1": 1, "backupId2": "0x9")", "Error: Failed to get backup 9: External API error"},
   };
   for (const Failure &f : failures)
      EXPECT_EQ(Call(F_CompareBackups, On(f.ids).c_str(), user), f.expected) << f.ids;
}

// Each function asks for its own right on a node, and only a node will do.
TEST_F(DeviceBackupFunctionsTest, RefusalsOfEveryFunction)
{
   // The container carries the full backup rights, so its refusal can come only from its not being
   // a node.
   auto container = Insert(std::make_shared<Container>(L"core-switch rack"));
   container->setUserAccess(user, BACKUP_RIGHTS);
   std::shared_ptr<Node> guarded = AddNode(L"guarded-switch");
   // With samples stored on this node, a lack of backups cannot be the reason for a refusal.
   backups.storeSamples(guarded->getId());
   // Sent to all five functions, so that compare-backups cannot fail on missing IDs before the
   // access check.
   const char *ids = R"("backupId1": 1, "backupId2": 2)";
   struct Case
   {
      const char *function;
      std::string (*handler)(json_t *, uint32_t);
      uint64_t rightsShort; // every right the user holds on the guarded node, the needed one missing
   } cases[] = {
       {"get-backup-status", F_GetBackupStatus, BACKUP_RIGHTS & ~OBJECT_ACCESS_READ},
       {"get-backup-list", F_GetBackupList, BACKUP_RIGHTS & ~OBJECT_ACCESS_READ},
       {"get-backup-content", F_GetBackupContent, OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL},
       {"start-backup", F_StartBackup, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DEVICE_BACKUP},
       {"compare-backups", F_CompareBackups, OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL},
   };
   for (const Case &c : cases)
   {
      // Set anew for each case, so a right left over from the case before cannot let the call
      // through.
      guarded->setUserAccess(user, c.rightsShort);
      std::string onGuarded = R"({"object": "guarded-switch", )" + std::string(ids) + "}";
      std::string onContainer = R"({"object": )" + std::to_string(container->getId()) + ", " + ids + "}";
      // A node without the needed right answers "Access denied"; a wrong kind of object, an
      // unknown name and no object at all share "Node not found".
      EXPECT_EQ(Call(c.handler, onGuarded.c_str(), user), "Error: Access denied") << c.function;
      EXPECT_EQ(Call(c.handler, onContainer.c_str(), user), "Error: Node not found") << c.function;
      EXPECT_EQ(Call(c.handler, R"({"object": "no such device at all"})", user), "Error: Node not found") << c.function;
      EXPECT_EQ(Call(c.handler, "{}", user), "Error: Node not found") << c.function;
   }
   // Covers start-backup, whose refused calls must not have reached the module.
   EXPECT_TRUE(backups.startedJobs().empty());
}

TEST_F(DeviceBackupFunctionsTest, TheModelReadsComparesAndStartsBackupsInAChat)
{
   // Kept in a variable because the same arguments are used again for the direct call checked
   // against the chat's result.
   std::string compare = R"({"object": "core-switch", "backupId1": "1", "backupId2": "2", "configType": "running"})";
   // The calls are made in this order, then the model gives the final answer. Results keep the
   // order, so r[1] belongs to get-backup-status; r[0], from load-skill, is not checked.
   Conversation talk = Converse(user,
                                {{"load-skill", R"({"name": "device-backup"})"},
                                 {"get-backup-status", R"({"object": "core-switch"})"},
                                 {"get-backup-list", R"({"object": "core-switch"})"},
                                 {"get-backup-content", R"({"object": "core-switch", "backupId": 2})"},
                                 {"compare-backups", compare},
                                 {"start-backup", R"({"object": "core-switch"})"}},
                                "Backed up");
   EXPECT_EQ(talk.answer, "Backed up");
   // Stops here on a wrong count, since the checks below index up to r[5].
   ASSERT_EQ(talk.toolResults.size(), 6u);
   const std::vector<std::string> &r = talk.toolResults;
   // The direct call runs after the chat has started a job, so equal answers also need that job to
   // leave the reported last job unchanged.
   EXPECT_EQ(r[1], Call(F_GetBackupStatus, R"({"object": "core-switch"})", user));
   EXPECT_EQ(r[2], Call(F_GetBackupList, R"({"object": "core-switch"})", user));
   JsonDocument content = Parse(r[3]);
   EXPECT_TRUE(json_is_true(json_object_get(content.get(), "isBinary"))) << r[3];
   EXPECT_EQ(ConfigAsRead(content.get(), "runningConfig", true), Samples::LATIN1_CONFIG);
   EXPECT_EQ(r[4], Call(F_CompareBackups, compare.c_str(), user));
   EXPECT_EQ(r[5], "Configuration backup job started successfully");
   // The direct calls above only read, so the one job listed is the one the chat started.
   EXPECT_EQ(backups.startedJobs(), std::vector<uint32_t>{node->getId()});
}
