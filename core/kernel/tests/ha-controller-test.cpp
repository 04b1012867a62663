// The cluster controller without a peer: the identity files that bind a node
// to its cluster, the activation a promotion starts and the exits into
// standby when a step fails, the demote command that runs once, a promotion
// after the shutdown began, and the switchover refused on a node that cannot
// hand over. Exits into standby end the process, so they run in children.
#include "core-db-environment.h"
#include "log-capture.h"

#include "../ha-config.h"
#include "../ha-controller.h"
#include "../ha-lease.h"
#include "../pooled-connection.h"

#include <ovcore-kernel-ha.h>
#include <ovcore-server-ha-controller.h>
#include <ovconfig.h>
#include <ovtime.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Children of the death tests run the program anew: they find the folder of
// the process that started them in the environment.
std::string TestFolder()
{
   // The variable is looked up before a path is made: a child has another process ID and would
   // otherwise build a different folder from the one its parent reads. The first call creates the
   // folder and publishes it for later calls and children.
   static const char *const VARIABLE = "HA_CONTROLLER_TEST_FOLDER";
   if (getenv(VARIABLE) == nullptr)
   {
      std::string path = "/tmp/ha-controller-test-" + std::to_string(getpid());
      mkdir(path.c_str(), 0700);
      setenv(VARIABLE, path.c_str(), 1);
   }
   return getenv(VARIABLE);
}

// Widens byte by byte, which is right for ASCII text only.
std::wstring Wide(const std::string &text)
{
   return std::wstring(text.begin(), text.end());
}

// A file that cannot be opened gives "<missing>", while an empty one gives an empty string, so the
// tests can tell the two apart.
std::string ReadFile(const std::string &path)
{
   std::ifstream in(path);
   std::stringstream content;
   content << in.rdbuf();
   return in ? content.str() : "<missing>";
}

void WriteFile(const std::string &path, const std::string &content)
{
   // The temporary stream closes at the end of the statement, so the content is on disk before the
   // caller goes on.
   std::ofstream(path) << content;
}

// Permission bits only; 0 when the file does not exist, which no expected mode equals.
mode_t FileMode(const std::string &path)
{
   struct stat st;
   return (stat(path.c_str(), &st) == 0) ? (st.st_mode & 0777) : 0;
}

// A fresh folder per case, so one case's files do not feed the next.
std::string CaseFolder(const std::string &name)
{
   std::string folder = TestFolder() + "/" + name;
   std::string command = "rm -rf '" + folder + "' && mkdir -p '" + folder + "'";
   // The commands are joined with &&, so status 0 means that both the removal and the creation
   // worked.
   EXPECT_EQ(system(command.c_str()), 0);
   return folder;
}

TEST(HAControllerIdentity, TheClusterBindingIsWrittenOnceAndRefusesAnotherDatabase)
{
   struct Case
   {
      const char *name;
      const char *existing; // null: no file
      bool binds;
      const char *afterwards;
   };
   // The ID 0xDEADBEEF is written as 16 upper-case hexadecimal digits. White space around a stored
   // ID does not count, but the digits are compared as text, so the same number in lower case is
   // refused. An existing file keeps its content in each case, whether it matches or not.
   const Case cases[] = {
       {"first start writes the binding", nullptr, true, "00000000DEADBEEF"},
       {"same server ID with white space", "  00000000DEADBEEF\n", true, "  00000000DEADBEEF\n"},
       {"another server ID", "0000000000000042\n", false, "0000000000000042\n"},
       {"lower-case digits are another text", "00000000deadbeef", false, "00000000deadbeef"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::string folder = CaseFolder("binding");
      std::string file = folder + "/ha-cluster.id";
      if (c.existing != nullptr)
         WriteFile(file, c.existing);
      // One capture per case, so a message of an earlier case cannot satisfy a check.
      LogCapture log;
      EXPECT_EQ(HABindClusterIdentity(Wide(folder).c_str(), 0xDEADBEEF), c.binds);
      EXPECT_EQ(ReadFile(file), c.afterwards);
      if (c.existing == nullptr)
      {
         EXPECT_EQ(FileMode(file), 0600u);
         EXPECT_TRUE(log.contains(L"Node bound to cluster with server ID 00000000DEADBEEF"));
      }
      // The refusal must name the file to delete, since that is the operator's way out.
      if (!c.binds)
         EXPECT_TRUE(log.contains(L"; remove " + Wide(file) + L" to re-home this node")) << log.dump();
   }
}

TEST(HAControllerIdentity, TheNodeGuidSurvivesRestartsAndReplacesUnreadableText)
{
   const std::string kept = "6f1c2d3e-4a5b-4c6d-8e7f-901234567890";
   struct Case
   {
      const char *name;
      const char *existing;
      bool keeps;
   };
   const Case cases[] = {
       {"missing file", nullptr, false},
       {"a GUID with a line end", "6f1c2d3e-4a5b-4c6d-8e7f-901234567890\n", true},
       {"unparsable text", "not a guid", false},
       {"the null GUID", "00000000-0000-0000-0000-000000000000", false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::string folder = CaseFolder("guid");
      std::string file = folder + "/ha-node.guid";
      if (c.existing != nullptr)
         WriteFile(file, c.existing);
      // The second call stands for a restart. A GUID that was generated but not saved would come
      // out different there.
      uuid first, second;
      ASSERT_TRUE(HAObtainNodeGuid(Wide(folder).c_str(), &first));
      ASSERT_TRUE(HAObtainNodeGuid(Wide(folder).c_str(), &second));
      EXPECT_FALSE(first.isNull());
      EXPECT_EQ(first, second);
      char text[64];
      // Also fills the text buffer, which the check of the file's content below relies on.
      EXPECT_EQ(first.toStringA(text) == kept, c.keeps);
      if (!c.keeps)
      {
         EXPECT_EQ(ReadFile(file), text);
         EXPECT_EQ(FileMode(file), 0600u);
      }
   }
}

TEST(HAControllerIdentity, AFolderThatCannotBeWrittenStopsTheStartUp)
{
   // Parent folders that do not exist make the write fail even for root, whom permission bits
   // would not stop.
   std::wstring missing = Wide(TestFolder() + "/no/such/folder");
   LogCapture log;
   uuid guid;
   EXPECT_FALSE(HABindClusterIdentity(missing.c_str(), 1));
   EXPECT_FALSE(HAObtainNodeGuid(missing.c_str(), &guid));
   EXPECT_TRUE(log.contains(L"Cannot save cluster binding to " + missing + L"/ha-cluster.id"));
   EXPECT_TRUE(log.contains(L"Cannot save cluster node GUID to " + missing + L"/ha-node.guid"));
}

// The settings of a server alone, with the operator's commands appending to
// a file each time they run.
std::string LoadHookCommands(const std::string &name)
{
   // The folder is emptied first, so a marker file that is absent afterwards means that neither
   // command ran.
   std::string marker = CaseFolder(name) + "/ran";
   // Appending makes repeated runs visible: a command run twice leaves two lines.
   std::string text = "[CLUSTER]\nOnDemoteCommand = echo demoted >> " + marker + "\nOnPromoteCommand = echo promoted >> " + marker + "\n";
   Config file;
   EXPECT_TRUE(file.loadConfigFromMemory(text.c_str(), text.size(), L"server", nullptr, false));
   EXPECT_TRUE(HALoadConfigFrom(file));
   return marker;
}

// The steps of the layers above, recording their names; a step named in
// failing fails.
struct RecordedSteps
{
   // Guards the names, because the activation adds them on another thread while the test reads
   // them.
   std::mutex lock;
   std::vector<std::string> names;
   // Read without the lock, so it must be set before a promotion starts.
   std::string failing;

   void add(const std::string &name)
   {
      std::lock_guard<std::mutex> guard(lock);
      names.push_back(name);
   }
   std::vector<std::string> taken()
   {
      // Returns a copy made under the lock, so the caller can look at it while steps are still
      // being added.
      std::lock_guard<std::mutex> guard(lock);
      return names;
   }
   // The version the tests' database was created at, unless another major
   // is asked for.
   HAControllerServices services(int32_t schemaMajor = 0)
   {
      HAControllerServices s;
      int32_t createdMajor = 0;
      {
         PooledConnection hdb;
         EXPECT_TRUE(DBGetSchemaVersion(hdb, &createdMajor, &s.requiredSchemaMinor));
      }
      // Zero keeps the major version found in the database, so the schema check passes; another
      // number forces a mismatch.
      s.requiredSchemaMajor = (schemaMajor != 0) ? schemaMajor : createdMajor;
      // The callbacks point back to this object, so it has to outlive any activation that uses
      // them.
      s.reloadServerCaches = [this] { add("caches"); };
      s.raiseRecordCounters = [this] { add("counters"); };
      s.reloadThresholdStates = [this] { add("thresholds"); return failing != "thresholds"; };
      s.reloadObservationPointHosts = [this] { add("observation points"); };
      s.activateServer = [this] { add("activation"); return failing != "activation"; };
      s.announceActivation = [this](int64_t term) { add("announced term " + std::to_string(term)); };
      return s;
   }
};

struct ExitCase
{
   const char *name;
   std::function<void(RecordedSteps *)> run;
   // One line per run in the order of the runs, or "<missing>" when no command ran.
   const char *demoteRuns; // what the marker file holds afterwards
};

// In the child: the case runs until it ends the process.
[[noreturn]] void RunUntilExit(const ExitCase &c)
{
   // The recorder lives on this stack frame; waiting for the activation below keeps it alive while
   // the callbacks may still use it.
   RecordedSteps steps;
   c.run(&steps);
   HAWaitForActivation();
   // Reached only when the case did not end the process. Exit code 0 then makes the parent's
   // expectation fail instead of leaving the child running on.
   _exit(0);
}

TEST(HAControllerExit, FailuresEndTheProcessIntoStandbyAndTheDemoteCommandRunsOnce)
{
   // In this style the child starts the program again and runs only this test up to the statement,
   // instead of forking a process that may have several threads.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // The marker shows how far a promotion came. A failed schema check or threshold reload ends it
   // before the promote command, so nothing is written. A failed server activation comes after
   // that command, so both lines appear, with the demotion second. In the last case three requests
   // for a demotion, two direct and one through the fence, leave a single line.
   const ExitCase cases[] = {
       {"schema of another version: no demote, lease left to expire",
        [](RecordedSteps *steps) {
           HASetControllerServices(steps->services(69));
           HAOnPromotion(3);
        },
        "<missing>"},
       {"threshold reload fails: no demote",
        [](RecordedSteps *steps) {
           steps->failing = "thresholds";
           HASetControllerServices(steps->services());
           HAOnPromotion(3);
        },
        "<missing>"},
       {"server activation fails: demoted and fenced",
        [](RecordedSteps *steps) {
           steps->failing = "activation";
           HASetControllerServices(steps->services());
           HAOnPromotion(3);
        },
        "promoted\ndemoted\n"},
       {"fence after switchover and shutdown asked for the demote command",
        [](RecordedSteps *) {
           HARunDemoteHook();
           HARunDemoteHook();
           HAOnFence(L"lease lost");
        },
        "demoted\n"},
   };
   for (const ExitCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      // Must name the same file as the child's call of LoadHookCommands("exit"). The child empties
      // the folder; the parent only reads it once the child has ended.
      std::string marker = TestFolder() + "/exit/ran";
      EXPECT_EXIT(
          {
             LoadHookCommands("exit");
             RunUntilExit(c);
          },
          testing::ExitedWithCode(HA_EXIT_CODE_RESTART_STANDBY), "");
      std::string ran = ReadFile(marker);
      // The promote command runs on its own; the demote command waits for it.
      EXPECT_EQ(ran, c.demoteRuns);
   }
}

// The process-wide shutdown mark stays set, so the promotion after it comes
// last.
TEST(HAControllerActivation, StepsRunInOrderAShutdownWaitsAndALaterPromotionIsIgnored)
{
   std::string marker = LoadHookCommands("activation");
   RecordedSteps steps;
   std::mutex gateLock;
   std::condition_variable gateChanged;
   bool gateOpen = false;
   HAControllerServices services = steps.services();
   // Replaces the recorded step with one that holds the activation at its start until the gate
   // opens. The name is added before the wait, which tells the test that the activation is under
   // way. The 30 second limit keeps a failing test from hanging forever.
   services.reloadServerCaches = [&] {
      steps.add("caches");
      std::unique_lock<std::mutex> guard(gateLock);
      gateChanged.wait_for(guard, std::chrono::seconds(30), [&] { return gateOpen; });
   };
   // The services have to be in place before the promotion that calls them.
   HASetControllerServices(services);

   LogCapture log;
   HAOnPromotion(4);
   // Waits up to 15 seconds for the first step. A failure must return here, before the shutdown
   // thread exists: destroying a std::thread that was not joined terminates the program.
   ASSERT_TRUE([&] {
      int64_t end = GetMonotonicClockTime() + 15000;
      while (steps.taken().empty() && GetMonotonicClockTime() < end)
         ThreadSleepMs(10);
      return !steps.taken().empty();
   }());
   // Adds its entry only after the wait returns, so an entry ahead of the activation steps would
   // show that the shutdown did not wait.
   std::thread shutdown([&] {
      HAWaitForActivation();
      steps.add("shutdown went on");
   });
   {
      // Changed under the lock, so the waiting step cannot miss the notification between testing
      // the flag and going to sleep.
      std::lock_guard<std::mutex> guard(gateLock);
      gateOpen = true;
   }
   gateChanged.notify_all();
   shutdown.join();

   // The whole list is compared, so a step that is skipped, repeated or out of order fails the
   // test.
   EXPECT_EQ(steps.taken(), (std::vector<std::string>{"caches", "counters", "thresholds", "observation points", "activation",
                                                      "announced term 4", "shutdown went on"}));
   EXPECT_TRUE(log.contains(L"Cluster lease acquired (term 4), activating server"));

   // The wait above was the shutdown's, so this promotion must add no step: the list keeps its 7
   // entries, six from the activation and one from the shutdown thread.
   HAOnPromotion(5);
   HAWaitForActivation();
   EXPECT_EQ(steps.taken().size(), 7u);
   EXPECT_TRUE(log.contains(L"Ignoring cluster promotion (term 5): server shutdown in progress"));
   HADiscardPromoteHook();
}

db_handle_t *ConnectToTestSchema()
{
   // The connection function handed to the lease manager. The schema name carries the process ID,
   // which keeps test programs running at the same time apart.
   ConnectionFacts facts = TestConnectionFacts(Backend::PostgreSQL);
   return DBConnect(TestDriver(Backend::PostgreSQL), facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"",
                    (L"ovcore_test_" + std::to_wstring(getpid())).c_str(), nullptr);
}

TEST(HAControllerSwitchover, ANodeThatIsNotActiveOrHasNoPeerRefuses)
{
   // No lease manager is set at all, which counts as not active just like the standby below.
   EXPECT_EQ(HAInitiateSwitchover(), HA_SWITCHOVER_NOT_ACTIVE);

   // Never started, so it holds no lease and needs no connection function.
   HALeaseManager standby(uuid::generate(), L"alpha", nullptr, HALeaseTiming{1, 3, 1});
   HASetLeaseManager(&standby);
   EXPECT_EQ(HAInitiateSwitchover(), HA_SWITCHOVER_NOT_ACTIVE);
   HASetLeaseManager(nullptr);

   // Holding a lease takes a real lease row, so on other databases the test ends after the two
   // refusals above.
   if (CurrentBackend() != Backend::PostgreSQL)
      return;
   // Marks the lease as expired, so the manager can take it at once instead of waiting for an
   // earlier holder's time to run out.
   ExecuteSQL(L"UPDATE ha_lease SET expires_at=0 WHERE lease_id=1");
   HALeaseManager active(uuid::generate(), L"alpha", ConnectToTestSchema, HALeaseTiming{1, 3, 1});
   ASSERT_TRUE(active.start());
   int64_t end = GetMonotonicClockTime() + 15000;
   while (active.getState() != HALeaseState::ACTIVE && GetMonotonicClockTime() < end)
      ThreadSleepMs(20);
   // The loop ends on success or after 15 seconds; this check tells which. Without it a node that
   // never became active would fail below with a misleading result.
   ASSERT_EQ(active.getState(), HALeaseState::ACTIVE);
   HASetLeaseManager(&active);
   // The node now holds the lease, so the refusal can only come from the absent peer.
   EXPECT_EQ(HAInitiateSwitchover(), HA_SWITCHOVER_NO_PEER);
   // The global pointer is cleared before the local manager is stopped and destroyed.
   HASetLeaseManager(nullptr);
   active.stop();
}
} // namespace
