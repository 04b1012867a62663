// Configuration restores on nodes of an empty object store: pushed by a
// test driver to the device console of the throw-away sshd
// (device-console.sh) through the test agent on 127.0.0.1 as the node's SSH
// proxy and read back from it, from a backup of the in-memory backup module
// or from a client's text; the audit records, the events 175, 176 and 177,
// the refusals and the task's progress.
#include "log-capture.h"
#include "lookup-tree.h"
#include "memory-backup-module.h"
#include <ovcore-nodes-device-config-restore.h>
#include "process-agent-pool.h"
#include "recording-session.h"
#include "sshd-peer.h"
#include "test-agent.h"
#include "wait-until.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-comm-device-backup.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-server.h>

#include <ovbgtask.h>
#include <ovbytestream.h>
#include <ovsrv-ssh-interactive-channel.h>
#include <ovsrvagent.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <condition_variable>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Starts configuration restores and compares what each one leaves behind: the returned code, the
// task's state and progress, the session's audit records, the posted events and the backup jobs
// asked for. The fixture builds a proxy node and a device node around a running agent, and the
// device's driver decides how far a restore goes: ConsoleDriver works through an interactive SSH
// channel, while ProgressDriver and GateDriver ignore the device context. The event queue, the
// module list and the object store are shared by the whole process, so the fixture and the table
// loops drain or reload them between uses. What a driver recorded is read once the task has ended,
// or under the driver's own lock.
const uint32_t USER_ID = RecordingSession::USER_ID;
const uint32_t SSH_KEY_ID = 1;
const wchar_t ENABLE_PASSWORD[] = L"s3cret";
const std::string CONFIG = "hostname core1\ninterface vlan 1\nip routing\n";
const wchar_t INVALID_INPUT[] = L"% Invalid input detected at '^' marker.";

// The 32 bytes of the digest become 64 hexadecimal digits and a terminator, hence the 65
// characters. The result is a std::wstring of its own, as the local buffer ends with the call.
std::wstring Sha256(const uint8_t *data, size_t size)
{
   uint8_t hash[32];
   EVP_Digest(data, size, hash, nullptr, EVP_sha256(), nullptr);
   wchar_t text[65];
   return BinToStrW(hash, sizeof(hash), text);
}

// Hashes the bytes exactly as they stand, line ends included, so a text that lacks only its last
// newline gives another hash.
std::wstring Sha256(const std::string &text)
{
   return Sha256(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

// A switch's command line: the configuration goes in line by line in
// configuration mode and is saved; the running configuration is read back
// with readBackCommand.
class ConsoleDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *name = L"TEST-CONSOLE";
   // Cleared by one row of the refusal test to get the "not supported" code; the loop there sets
   // it again before each row.
   bool restoreSupported = true;
   // The one string serves to run the command, to look for its error and to cut out its output, so
   // those three steps cannot disagree. A test changes it to a command the console refuses.
   const char *readBackCommand = "show running-config";
   std::string readBack; // what the last read-back gave, for the test thread once the task ended

   const wchar_t *getName() const override { return name; }
   bool isConfigRestoreSupported() override { return restoreSupported; }

   // The error pattern has to match the start of INVALID_INPUT, since a refused line is noticed by
   // its answer. The prompt pattern takes "Password:" and "password:" alike and allows white space
   // after the colon.
   void getSSHDriverHints(SSHDriverHints *hints) const override
   {
      hints->enableCommand = "enable";
      hints->enablePromptPattern = "[Pp]assword:\\s*$";
      hints->paginationDisableCommand = "terminal length 0";
      hints->errorPattern = "^% Invalid";
      hints->connectTimeout = 10000;
   }

   // Turns the configuration's bytes into lines and leaves the dialogue to the channel, which also
   // gets the error buffer and the progress callback. Without a channel it sets a reason itself,
   // because false alone would leave the task with no text to report.
   bool restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                      const std::function<void(int, int)> &progress) override
   {
      SSHInteractiveChannel *channel = context->getInteractiveSSH();
      if (channel == nullptr)
      {
         error->append(L"No session");
         return false;
      }
      StringList lines;
      std::string text(reinterpret_cast<const char *>(config.buffer()), config.size());
      // The minimum turns a missing newline (npos) into the end of the text, so an unterminated
      // last line is still taken. In CONFIG the first newline is at 14, so the first line is
      // characters 0 to 13 and the next starts at 15. The closing newline puts start at the text's
      // size, which ends the loop without an extra empty line; empty lines in the middle are kept.
      for (size_t start = 0, end; start < text.size(); start = end + 1)
      {
         end = std::min(text.find('\n', start), text.size());
         lines.addUTF8String(text.substr(start, end - start).c_str());
      }
      return channel->applyConfiguration(lines, "configure terminal", "end", "write memory", error, progress);
   }

   // Reads the configuration back after the push. A false result here, after a successful
   // restoreConfig, is what leads to the "post-restore verification failed" outcome.
   bool getRunningConfig(DeviceContext *context, ByteStream *output) override
   {
      SSHInteractiveChannel *channel = context->getInteractiveSSH();
      String deviceError;
      // The order counts: the channel is tested before it is used, and the command must have run
      // before its output can be searched for a device error. A refused command still executes, so
      // the scan is what catches it.
      if ((channel == nullptr) || !channel->execute(readBackCommand) || channel->scanForDeviceError(readBackCommand, &deviceError))
         return false;
      channel->parseOutput(readBackCommand, output);
      // Kept byte for byte, carriage returns included, because the tests hash this copy and expect
      // the same value as newConfigHash in event 176.
      readBack.assign(reinterpret_cast<const char *>(output->buffer()), output->size());
      return true;
   }
};

// A copy of the two things the tests compare, which stays usable after the Event itself is
// deleted.
struct RestoreEvent
{
   uint32_t code;
   std::map<std::wstring, std::wstring> parameters;
};

// Empties the queue, in posting order, until get() gives null, and deletes each event once its
// code and parameters are copied. Tests call it to inspect the events and also just to discard
// them, so a second call right after the first finds only what was posted in between.
std::vector<RestoreEvent> TakeEvents()
{
   std::vector<RestoreEvent> events;
   while (Event *event = g_eventQueue.get())
   {
      RestoreEvent posted{event->getCode(), {}};
      const EventParameters &parameters = event->getParameters();
      for (int i = 0; i < parameters.size(); i++)
         posted.parameters[parameters.getName(i)] = parameters.getValue(i);
      events.push_back(posted);
      delete event;
   }
   return events;
}

// Reduces the events to their codes, so a single comparison checks how many there are, which ones
// and in what order.
std::vector<uint32_t> Codes(const std::vector<RestoreEvent> &events)
{
   std::vector<uint32_t> codes;
   for (const RestoreEvent &event : events)
      codes.push_back(event.code);
   return codes;
}

// Gives each test a device that can be restored to without further preparation; a test then
// changes the one thing it is about. The drivers are passed to nodes as plain pointers, and the
// backup module is a reference to a single shared instance, so its contents have to be reset
// rather than rebuilt.
class ConfigRestoreTest : public testing::Test
{
 protected:
   TestAgent agent;
   ConsoleDriver driver;
   RecordingSession session;
   std::shared_ptr<Node> proxy;
   std::shared_ptr<Node> device;
   MemoryBackupModule &backups = MemoryBackupModule::get();

   // The order matters: the key's path is among the agent's options before it starts, the agent's
   // port is read only once it runs, and the device can name its proxy only after the proxy node
   // has an ID. If the agent does not start, the fatal assertion keeps the test body from running,
   // while TearDown still runs and copes with the node pointers being null.
   void SetUp() override
   {
      // A write to a connection the other side has closed would otherwise end the whole test
      // process; ignored, it comes back as an error of the write.
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      g_agentConnectionThreadPool = ProcessAgentPool();
      // The server's default: a login to sshd through the agent may take
      // longer than the least command time-out on a busy machine.
      g_agentCommandTimeout = 4000;
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 2, 8);
      agent.config().options["ssh.key." + std::to_string(SSH_KEY_ID)] = SshdPeer::get().keyFile();
      ASSERT_TRUE(agent.start());
      proxy = Insert(std::make_shared<Node>(L"proxy", Address(L"127.0.0.1"), 0));
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      proxy->setAgentPort(agent.port());
      device = newDevice(L"switch", &driver);
      device->setProxy(ProxyKind::SSH, proxy->getId());
      device->setSshPort(SshdPeer::get().consolePort());
      device->setSshCredentials(SshdPeer::get().user().c_str(), ENABLE_PASSWORD);
      device->setSshKeyId(SSH_KEY_ID);
      loadBackupModule(true);
      // Drops whatever building the nodes may have posted, so the exact event lists compared in
      // the tests begin with the restore.
      TakeEvents();
   }

   // The fixture's own node references go first, so the store is reset without them. The queue is
   // drained last, to catch events posted during the teardown itself and keep them out of the next
   // test.
   void TearDown() override
   {
      loadBackupModule(false);
      proxy.reset();
      device.reset();
      ResetObjectStore();
      agent.stop();
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      TakeEvents();
   }

   // A node the user may restore to and read backups of, with an
   // interactive SSH channel.
   std::shared_ptr<Node> newDevice(const wchar_t *name, NetworkDeviceDriver *nodeDriver)
   {
      auto node = Insert(std::make_shared<Node>(name, Address(L"127.0.0.1"), 0));
      // The second capability is what makes a restore possible here: with NC_IS_SSH alone the
      // start is refused with CONFIG_RESTORE_NO_CHANNEL, as the "no channel" row shows.
      node->setCapabilities(NC_IS_SSH | NC_SSH_INTERACTIVE_CHANNEL);
      node->setDriver(nodeDriver);
      // The restore right is needed on the target and the backup right on the source. Granting
      // both to each node lets any of them take either role.
      node->setUserAccess(USER_ID, ACCESS_READ | ACCESS_RESTORE_CONFIG | ACCESS_READ_CONFIG_BACKUP);
      return node;
   }

   // Brings the backup side to a known state, with the module or without it. The list is cleared
   // and the module's data reset in both cases, and InitDeviceBackupInterface comes last because
   // it has to find the list as it will be. The tables rely on this to undo stored backups,
   // started jobs and the status set by an earlier row.
   void loadBackupModule(bool present)
   {
      g_moduleList.clear();
      backups.reset();
      if (present)
         backups.load(L"MEMBACKUP");
      InitDeviceBackupInterface();
   }

   // Waits up to 30 seconds for the task's end and gives the same pointer back, so a call can be
   // chained. It uses EXPECT since the fatal assertions cannot be used in a function that returns
   // a value; after a failure the caller therefore goes on.
   static std::shared_ptr<BackgroundTask> finished(const std::shared_ptr<BackgroundTask> &task)
   {
      EXPECT_NE(nullptr, task);
      if (task != nullptr)
      {
         EXPECT_TRUE(WaitUntil([&] { return task->isFinished(); }, 30000));
      }
      return task;
   }

   // The full parameter set of event 175. Compared as a whole map, so an additional parameter
   // fails the test just as a missing one does. A restore from a client's text has source ID 0, an
   // empty source name and backup ID 0.
   std::map<std::wstring, std::wstring> startedParameters(uint32_t sourceId, const wchar_t *sourceName, int64_t backupId,
                                                          const std::string &config)
   {
      return {{L"sourceNodeId", std::to_wstring(sourceId)},
              {L"sourceNodeName", sourceName},
              {L"backupId", std::to_wstring(backupId)},
              {L"configHash", Sha256(config)},
              {L"userName", L"operator"}};
   }

   // Takes the map by value and returns the changed copy, so the caller's set stays as it was. The
   // closing events carry the parameters of event 175 plus one more: newConfigHash on success,
   // errorMessage on failure.
   static std::map<std::wstring, std::wstring> with(std::map<std::wstring, std::wstring> parameters, const wchar_t *name,
                                                    const std::wstring &value)
   {
      parameters[name] = value;
      return parameters;
   }
};
} // namespace

// The backup of another node, with the same driver or another one allowed
// by the override, reaches the device, is read back, asks for a fresh
// backup of the target and is bracketed by events 175 and 176.
TEST_F(ConfigRestoreTest, RestoreFromABackupReachesTheDeviceAndIsReadBack)
{
   REQUIRE_SSHD_PEER();
   ConsoleDriver otherDriver;
   otherDriver.name = L"OTHER";
   // Only the second row passes the override, and only its audit text may mention it; the empty
   // suffix of the first row proves that the note is not added to an ordinary restore.
   struct Case
   {
      const char *what;
      NetworkDeviceDriver *sourceDriver;
      bool allowDriverMismatch;
      const wchar_t *auditSuffix;
   } cases[] = {{"same driver", &driver, false, L""}, {"other driver, override", &otherDriver, true, L", driver mismatch override"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      loadBackupModule(true);
      auto source = newDevice(L"source", c.sourceDriver);
      // The last two texts are the running and the startup configuration. The startup one is empty
      // and the start below passes false for using it, so the restore succeeds only if the running
      // one is taken.
      backups.store(source->getId(), 7, CONFIG, "");
      session.records.clear();

      std::shared_ptr<BackgroundTask> task;
      ASSERT_EQ(CONFIG_RESTORE_STARTED,
                StartDeviceConfigRestoreFromBackup(&session, device, source, 7, false, c.allowDriverMismatch, &task));
      finished(task);

      EXPECT_EQ(BackgroundTaskState::COMPLETED, task->getState()) << task->getFailureReason().cstr();
      EXPECT_EQ(100, task->getProgress());
      EXPECT_STREQ(L"Restore device configuration on switch", task->getDescription().cstr());
      EXPECT_EQ(session.records, (std::vector<AuditRecord>{{L"OBJECTS", true, device->getId(),
                                                            L"Device configuration restore initiated (source node \"source\" [" +
                                                                std::to_wstring(source->getId()) + L"], backup ID 7, config SHA-256 " +
                                                                Sha256(CONFIG) + c.auditSuffix + L")"}}));
      // The carriage returns are removed from a copy, just for this search. The hash checked below
      // is taken from the untouched text, as that is what the restore hashed.
      std::string readBack = driver.readBack;
      std::erase(readBack, '\r');
      EXPECT_NE(std::string::npos, readBack.find("TopSecretCommunity RO\nhostname core1\ninterface vlan 1\nip routing\nend")) << readBack;

      std::vector<RestoreEvent> events = TakeEvents();
      // Fatal on purpose: the checks below index the first two events, which must not happen on a
      // shorter list.
      ASSERT_EQ((std::vector<uint32_t>{SYS_DEVICE_CONFIG_RESTORE_STARTED, SYS_DEVICE_CONFIG_RESTORE_COMPLETED}), Codes(events));
      auto started = startedParameters(source->getId(), L"source", 7, CONFIG);
      EXPECT_EQ(started, events[0].parameters);
      EXPECT_EQ(with(started, L"newConfigHash", Sha256(driver.readBack)), events[1].parameters);
      // The one job is for the target, whose configuration has just changed, and not for the
      // source the backup came from.
      EXPECT_EQ(std::vector<uint32_t>{device->getId()}, backups.startedJobs());
   }
}

// A client's text needs no backup interface: only the backup job after the
// restore is skipped, with its log line.
TEST_F(ConfigRestoreTest, RestoreFromTextNeedsNoBackupModule)
{
   REQUIRE_SSHD_PEER();
   loadBackupModule(false);
   // Capturing begins before the start, as the first of the three expected lines is written when
   // the restore begins.
   LogCapture log;
   std::shared_ptr<BackgroundTask> task;
   ASSERT_EQ(CONFIG_RESTORE_STARTED,
             StartDeviceConfigRestoreFromText(&session, device, reinterpret_cast<const uint8_t *>(CONFIG.data()), CONFIG.size(), &task));
   finished(task);

   EXPECT_EQ(BackgroundTaskState::COMPLETED, task->getState()) << task->getFailureReason().cstr();
   EXPECT_EQ(100, task->getProgress());
   EXPECT_EQ(session.records,
             (std::vector<AuditRecord>{
                 {L"OBJECTS", true, device->getId(),
                  L"Device configuration restore initiated (client-supplied configuration, config SHA-256 " + Sha256(CONFIG) + L")"}}));
   std::vector<RestoreEvent> events = TakeEvents();
   ASSERT_EQ((std::vector<uint32_t>{SYS_DEVICE_CONFIG_RESTORE_STARTED, SYS_DEVICE_CONFIG_RESTORE_COMPLETED}), Codes(events));
   // No node and no backup stand behind a client's text, which the event shows as zeros and an
   // empty name instead of leaving the parameters out.
   auto started = startedParameters(0, L"", 0, CONFIG);
   EXPECT_EQ(started, events[0].parameters);
   EXPECT_EQ(with(started, L"newConfigHash", Sha256(driver.readBack)), events[1].parameters);
   std::wstring prefix = L"RestoreDeviceConfig(switch [" + std::to_wstring(device->getId()) + L"]): ";
   EXPECT_TRUE(log.contains(prefix + L"starting device configuration restore (" + std::to_wstring(CONFIG.size()) +
                            L" bytes, source node ID 0, backup ID 0)"))
       << log.dump();
   EXPECT_TRUE(log.contains(prefix + L"cannot start post-restore backup job (Service provider unavailable)")) << log.dump();
   EXPECT_TRUE(log.contains(prefix + L"device configuration restore completed")) << log.dump();
}

// The task fails with the driver's reason, or with the read-back's when the
// device took the configuration but cannot show it; no backup job follows.
TEST_F(ConfigRestoreTest, FailedRestoreEndsWithEvent177AndTheReason)
{
   REQUIRE_SSHD_PEER();
   struct Case
   {
      const char *what;
      std::string config;
      const char *readBackCommand;
      std::wstring error;
   } cases[] = {
       {"device rejects a line", "hostname core1\ninvalid two\n", "show running-config",
        std::wstring(L"Line 2 (\"invalid two\") rejected by device: ") + INVALID_INPUT},
       {"read-back refused", CONFIG, "show startup-config", L"Configuration was pushed and saved, but post-restore verification failed"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      loadBackupModule(true);
      driver.readBackCommand = c.readBackCommand;
      LogCapture log;
      std::shared_ptr<BackgroundTask> task;
      ASSERT_EQ(CONFIG_RESTORE_STARTED, StartDeviceConfigRestoreFromText(
                                            &session, device, reinterpret_cast<const uint8_t *>(c.config.data()), c.config.size(), &task));
      finished(task);

      EXPECT_EQ(BackgroundTaskState::FAILED, task->getState());
      EXPECT_EQ(c.error, task->getFailureReason().cstr());
      std::vector<RestoreEvent> events = TakeEvents();
      ASSERT_EQ((std::vector<uint32_t>{SYS_DEVICE_CONFIG_RESTORE_STARTED, SYS_DEVICE_CONFIG_RESTORE_FAILED}), Codes(events));
      EXPECT_EQ(with(startedParameters(0, L"", 0, c.config), L"errorMessage", c.error), events[1].parameters);
      // Checked for both rows: even when the configuration was pushed and saved, a failed
      // verification asks for no new backup.
      EXPECT_TRUE(backups.startedJobs().empty());
      EXPECT_TRUE(
          log.contains(L"RestoreDeviceConfig(switch [" + std::to_wstring(device->getId()) + L"]): restore failed (" + c.error + L")"))
          << log.dump();
   }
}

// Each refusal starts no task and posts nothing; the access refusals are
// audited on the object the right was missing on.
TEST_F(ConfigRestoreTest, StartersRefuseWithTheirCodes)
{
   ConsoleDriver otherDriver;
   otherDriver.name = L"OTHER";
   std::shared_ptr<Node> source = newDevice(L"source", &driver);
   const uint64_t ALL_RIGHTS = ACCESS_READ | ACCESS_RESTORE_CONFIG | ACCESS_READ_CONFIG_BACKUP;
   // Each row's setUp spoils a state that would otherwise be accepted up to the tested point, and
   // the audit list is empty unless access was refused. A row that fails on the backup still has
   // to pass the checks made before it.
   struct Case
   {
      const char *what;
      std::function<void()> setUp;
      bool fromText;
      bool useStartupConfig;
      uint32_t code;
      std::vector<AuditRecord> audit;
   } cases[] = {
       {"no restore right on the target",
        [&] { device->setUserAccess(USER_ID, ACCESS_READ); },
        false,
        false,
        CONFIG_RESTORE_ACCESS_DENIED,
        {{L"OBJECTS", false, device->getId(), L"Access denied on device configuration restore"}}},
       {"no restore right, from text",
        [&] { device->setUserAccess(USER_ID, ACCESS_READ); },
        true,
        false,
        CONFIG_RESTORE_ACCESS_DENIED,
        {{L"OBJECTS", false, device->getId(), L"Access denied on device configuration restore"}}},
       {"no backup right on the source",
        [&] { source->setUserAccess(USER_ID, ACCESS_READ); },
        false,
        false,
        CONFIG_RESTORE_ACCESS_DENIED,
        {{L"OBJECTS", false, source->getId(), L"Access denied on reading device configuration backup for restore"}}},
       {"driver cannot restore", [&] { driver.restoreSupported = false; }, false, false, CONFIG_RESTORE_NOT_SUPPORTED, {}},
       {"SSH disabled", [&] { device->updateFlags(NF_DISABLE_SSH, NF_DISABLE_SSH); }, false, false, CONFIG_RESTORE_NO_CHANNEL, {}},
       {"SSH disabled, NETCONF too",
        [&]
        {
           // The device has NETCONF as well, and it is not disabled, yet the start is refused: a
           // device with an interactive SSH channel is not switched over to NETCONF when its SSH
           // is turned off.
           device->setCapabilities(NC_SSH_INTERACTIVE_CHANNEL | NC_IS_NETCONF);
           device->updateFlags(NF_DISABLE_SSH, NF_DISABLE_SSH);
        },
        false,
        false,
        CONFIG_RESTORE_NO_CHANNEL,
        {}},
       {"NETCONF disabled",
        [&]
        {
           // Here NETCONF is the only way to the device, so its own disable flag is what leads to
           // the refusal.
           device->setCapabilities(NC_IS_NETCONF);
           device->updateFlags(NF_DISABLE_NETCONF, NF_DISABLE_NETCONF);
        },
        false,
        false,
        CONFIG_RESTORE_NO_CHANNEL,
        {}},
       {"no channel", [&] { device->setCapabilities(NC_IS_SSH); }, true, false, CONFIG_RESTORE_NO_CHANNEL, {}},
       {"other driver", [&] { source->setDriver(&otherDriver); }, false, false, CONFIG_RESTORE_DRIVER_MISMATCH, {}},
       {"NETCONF only, backup query not implemented",
        [&]
        {
           // That the refusal comes from the backup query shows the channel check was passed:
           // NETCONF alone is enough when it is not disabled.
           device->setCapabilities(NC_IS_NETCONF);
           backups.status = DeviceBackupApiStatus::NOT_IMPLEMENTED;
        },
        false,
        false,
        CONFIG_RESTORE_QUERY_NOT_IMPLEMENTED,
        {}},
       {"backup query fails",
        [&] { backups.status = DeviceBackupApiStatus::EXTERNAL_API_ERROR; },
        false,
        false,
        CONFIG_RESTORE_BACKUP_UNAVAILABLE,
        {}},
       {"unknown backup", [&] { backups.store(source->getId(), 8, CONFIG, CONFIG); }, false, false, CONFIG_RESTORE_BACKUP_UNAVAILABLE, {}},
       {"no backup module", [&] { loadBackupModule(false); }, false, false, CONFIG_RESTORE_BACKUP_UNAVAILABLE, {}},
       {"binary backup", [&] { backups.store(source->getId(), 7, CONFIG, CONFIG, true); }, false, false, CONFIG_RESTORE_BINARY_BACKUP, {}},
       {"empty startup configuration",
        [&] { backups.store(source->getId(), 7, CONFIG, ""); },
        false,
        true,
        CONFIG_RESTORE_EMPTY_CONFIG,
        {}},
       {"empty text", [] {}, true, false, CONFIG_RESTORE_EMPTY_CONFIG, {}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      // From here to the call of setUp everything a row may have changed is put back, so rows do
      // not depend on their order. A new row that alters something else needs its reset added
      // here, and setUp has to stay last or its change would be undone.
      loadBackupModule(true);
      driver.restoreSupported = true;
      device->setCapabilities(NC_IS_SSH | NC_SSH_INTERACTIVE_CHANNEL);
      // The second argument selects the bits and the first gives their values, so this clears both
      // disable flags and leaves the others alone.
      device->updateFlags(0, NF_DISABLE_SSH | NF_DISABLE_NETCONF);
      device->setUserAccess(USER_ID, ALL_RIGHTS);
      source->setUserAccess(USER_ID, ALL_RIGHTS);
      source->setDriver(&driver);
      session.records.clear();
      c.setUp();

      std::shared_ptr<BackgroundTask> task;
      // Text starts pass a length of 0, so the rows about the missing right and the missing
      // channel also show that both are checked before the emptiness. Backup starts ask for ID 7:
      // the "unknown backup" row stores only ID 8, and the "other driver" row stores none, so the
      // mismatch is found before the backup is looked for.
      uint32_t code = c.fromText
                          ? StartDeviceConfigRestoreFromText(&session, device, reinterpret_cast<const uint8_t *>(CONFIG.data()), 0, &task)
                          : StartDeviceConfigRestoreFromBackup(&session, device, source, 7, c.useStartupConfig, false, &task);
      EXPECT_EQ(c.code, code);
      // The pointer is new for each row and starts as null, so any other value would mean a task
      // was created in spite of the refusal.
      EXPECT_EQ(nullptr, task);
      EXPECT_EQ(c.audit, session.records);
      EXPECT_TRUE(TakeEvents().empty());
   }
}

namespace
{
// Reports the given progress and ends as told, without touching a device;
// notes the task's progress when asked for the running configuration.
class ProgressDriver : public NetworkDeviceDriver
{
 public:
   // Pairs of done and total, passed on one by one in this order.
   std::vector<std::pair<int, int>> reports;
   bool pushed = false;
   // Has to be set before a restore that succeeds, because the read-back dereferences it.
   BackgroundTask *task = nullptr;
   // Stays at -1 if the read-back is not reached, which is what the rows with a failing push
   // expect.
   int progressAtReadBack = -1;

   bool restoreConfig(DeviceContext *, const ByteStream &, StringBuffer *error, const std::function<void(int, int)> &progress) override
   {
      for (const auto &[done, total] : reports)
         progress(done, total);
      if (!pushed)
         error->append(L"stopped");
      return pushed;
   }

   bool getRunningConfig(DeviceContext *, ByteStream *output) override
   {
      progressAtReadBack = task->getProgress();
      output->write("x", 1);
      return true;
   }
};
} // namespace

// The driver's share is 80 percent of the task, counted in 64 bits so long
// configurations do not overflow; a total of 0, a value above 100 and a
// lower value leave the progress alone.
TEST_F(ConfigRestoreTest, DriverProgressIsEightyPercentOfTheTask)
{
   ProgressDriver progressDriver;
   device->setDriver(&progressDriver);
   // Worked through: 50 of 100 gives 50 * 80 / 100 = 40; 10 of 100 would give 8, below the 40
   // already shown; 300 of 100 would give 240 and is dropped. 30000000 * 80 is 2400000000, more
   // than a 32-bit int holds, yet the result must be 40. A successful push moves the task to 85
   // before the read-back and to 100 at the end, while a failed one leaves it where the driver's
   // last accepted report put it.
   struct Case
   {
      std::vector<std::pair<int, int>> reports;
      bool pushed;
      int progressAtReadBack;
      int final;
   } cases[] = {
       {{{50, 100}}, false, -1, 40},
       {{{50, 100}, {10, 100}}, false, -1, 40},
       {{{300, 100}}, false, -1, 0},
       {{{5, 0}}, false, -1, 0},
       {{{30000000, 60000000}}, false, -1, 40},
       {{{50, 100}}, true, 85, 100},
       {{{100, 100}, {150, 100}}, true, 85, 100},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.reports.back().first << "/" << c.reports.back().second << (c.pushed ? " pushed" : ""));
      // A task made by hand and passed straight to RestoreDeviceConfig: the restore runs within
      // the call, so the results can be read right after it without waiting.
      BackgroundTask task(1, nullptr, L"restore", 0);
      progressDriver.reports = c.reports;
      progressDriver.pushed = c.pushed;
      progressDriver.task = &task;
      progressDriver.progressAtReadBack = -1;
      EXPECT_EQ(c.pushed,
                RestoreDeviceConfig(device, reinterpret_cast<const uint8_t *>(CONFIG.data()), CONFIG.size(), 0, L"", 0, L"", &task));
      EXPECT_EQ(c.progressAtReadBack, progressDriver.progressAtReadBack);
      EXPECT_EQ(c.final, task.getProgress());
      TakeEvents();
   }
}

namespace
{
// Holds every restore inside the driver until opened, counting the
// restores that entered and the most inside at once. One per node, as a
// driver does not know the node it works on.
class GateDriver : public NetworkDeviceDriver
{
   // Guards all the members below, which the restores change while the test thread polls them.
   std::mutex m_lock;
   std::condition_variable m_changed;
   bool m_open = false;
   int m_entered = 0;
   int m_inside = 0;
   int m_mostAtOnce = 0;

 public:
   bool isConfigRestoreSupported() override { return true; }

   bool restoreConfig(DeviceContext *, const ByteStream &, StringBuffer *, const std::function<void(int, int)> &) override
   {
      std::unique_lock<std::mutex> lock(m_lock);
      m_entered++;
      // Counts itself in before taking the maximum, so a second restore arriving while the first
      // is held would raise the value to 2.
      m_mostAtOnce = std::max(m_mostAtOnce, ++m_inside);
      // Waiting gives up the lock, so other restores can enter and the test can read the counters.
      // The condition is checked before the first wait too, so a restore that comes after open()
      // passes straight through.
      m_changed.wait(lock, [this] { return m_open; });
      m_inside--;
      return true;
   }

   bool getRunningConfig(DeviceContext *, ByteStream *output) override
   {
      output->write("x", 1);
      return true;
   }

   int entered()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_entered;
   }

   int mostAtOnce()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_mostAtOnce;
   }

   // The gate stays open for good and every waiting restore is woken; the second restore of a
   // node, which enters later, is then not held.
   void open()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_open = true;
      m_changed.notify_all();
   }
};
} // namespace

// The pool is FIFO: by the time the other node's restore, queued last, is
// inside, a second restore of the first node would be too unless it waits
// for the first to end.
TEST_F(ConfigRestoreTest, RestoresOfOneNodeRunOneAfterAnother)
{
   GateDriver firstGate, secondGate;
   device->setDriver(&firstGate);
   auto other = newDevice(L"other", &secondGate);
   auto start = [&](const std::shared_ptr<Node> &node)
   {
      std::shared_ptr<BackgroundTask> task;
      EXPECT_EQ(CONFIG_RESTORE_STARTED,
                StartDeviceConfigRestoreFromText(&session, node, reinterpret_cast<const uint8_t *>(CONFIG.data()), CONFIG.size(), &task));
      return task;
   };
   // The elements of a braced list are evaluated from left to right, so the tasks are queued in
   // the order written, with the other node's last.
   std::shared_ptr<BackgroundTask> tasks[] = {start(device), start(device), start(other)};

   // The result is kept and checked only after both gates are open, since the held restores could
   // not end otherwise. The first gate's count is also read before opening, because afterwards the
   // second restore may enter at any moment and make it 2.
   bool bothInside = WaitUntil([&] { return firstGate.entered() > 0 && secondGate.entered() > 0; });
   int firstEntered = firstGate.entered();
   firstGate.open();
   secondGate.open();
   EXPECT_TRUE(bothInside);
   EXPECT_EQ(1, firstEntered);
   for (const auto &task : tasks)
      EXPECT_EQ(BackgroundTaskState::COMPLETED, finished(task)->getState());
   // Both restores of the node did take place, so the maximum of 1 checked next means one after
   // the other and not that one was lost.
   EXPECT_EQ(2, firstGate.entered());
   EXPECT_EQ(1, firstGate.mostAtOnce());
}
