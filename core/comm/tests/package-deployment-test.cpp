// Package deployment jobs against the test agent on 127.0.0.1, on a clock
// and pauses of the test's own: package removal; retries growing from 300
// to 3600 seconds; the wait for an upgraded agent; cancellation while a
// job runs; the history; a status write that fails once. Runs on SQLite
// and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "package-test-store.h"
#include "registry-test-support.h"
#include "test-agent.h"
#include "wait-until.h"

#include <ovcore-comm-package-jobs.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-agent-tasks.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-status.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdirs.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

namespace
{
// Runs package deployment jobs against a local agent and checks the job objects, the tables and
// the commands the agent received. A job either goes through schedule(), which leaves it to the
// manager's own scan, or is run by execute() on the test's thread, so that its result is there
// when the call returns. TestNow and TestSleep stand in for time: moving s_now forward makes a
// waiting job due, and s_onSleep lets a test act in the middle of a job's pause. Pointing the node
// at port 1 makes its agent unreachable.
class TestNode : public Node
{
 public:
   using Node::Node;
   void setStatusValue(int status) { m_status = status; }
};

// Atomic because the manager's thread reads it while a test moves it. It only goes forward and is
// not set back between tests, so times must be given relative to it.
std::atomic<time_t> s_now{1700000000};
// Called on the thread that runs the job, within its pause. Set it before the job can start.
std::function<void(uint32_t)> s_onSleep;
std::vector<uint32_t> s_sleeps;

time_t TestNow()
{
   return s_now.load();
}

// Notes the pause and returns at once, so a wait of 30 pauses costs no real time. It does not move
// s_now either: a test that needs time to pass must add it.
void TestSleep(uint32_t seconds)
{
   s_sleeps.push_back(seconds);
   if (s_onSleep)
      s_onSleep(seconds);
}

std::wstring Query(const std::wstring &sql)
{
   return QueryValue(sql.c_str());
}

// Gives each test a fresh folder, agent, node and manager. Jobs also live in memory beyond a
// single test, so TearDown has to clear them there as well as in the tables.
class PackageDeploymentTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // A write to a connection the other side has closed would otherwise end the whole process.
      // With the signal ignored the write merely fails.
      signal(SIGPIPE, SIG_IGN);
      // A writable array, because mkdtemp puts the real name in place of the X characters.
      char folder[] = "/tmp/ov-packages-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      m_folder = folder;
      SetOrvaneDataDirectory(String(m_folder.c_str()));
      std::filesystem::create_directories(m_folder + "/agent");
      agent.config().fileRoot = m_folder + "/agent";
      // The platform that package patterns such as linux-* are matched against, as long as the
      // agent reports no OS platform.
      agent.config().options["value:System.PlatformName"] = "linux-x64";
      ASSERT_TRUE(agent.start());
      node = Insert(std::make_shared<TestNode>(L"web-1", Address(L"127.0.0.1"), 0));
      node->setStatusValue(STATUS_NORMAL);
      // Possible only after the agent has started, as the port is read from the running agent.
      node->setAgentPort(agent.port());
      // Set by hand, because no poll runs here that could find out that the node has an agent.
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      s_sleeps.clear();
      s_onSleep = nullptr;
      // Clock and tables are prepared before the manager starts, so that its thread never sees the
      // real time or the jobs of an earlier test.
      SetPackageDeploymentClock(TestNow, TestSleep);
      ExecuteSQL(L"DELETE FROM agent_pkg");
      ExecuteSQL(L"DELETE FROM package_deployment_jobs");
      ExecuteSQL(L"DELETE FROM package_deployment_log");
      ConfigWriteInt(L"PackageDeployment.MaxRetryCount", 16, true);
      ConfigWriteInt(L"Agent.Upgrade.WaitTime", 600, true);
      g_flags &= ~AF_SHUTDOWN;
      StartPackageDeploymentManager();
   }
   void TearDown() override
   {
      // Comes before the stop and the clean-up below, so that jobs still waiting have ended by
      // then.
      cancelWaitingJobs();
      // Raised only around the stop of the manager and lowered again, since the flag is global and
      // the next test runs in the same process.
      g_flags |= AF_SHUTDOWN;
      StopPackageDeploymentManager();
      g_flags &= ~AF_SHUTDOWN;
      // With the clock 100 days on and a retention of 0, the jobs that ended in this test count as
      // expired and are removed. Left in memory, they would turn up in the job lists of later
      // tests, one of which expects exactly one job.
      s_now += 100 * 86400;
      ConfigWriteInt(L"PackageDeployment.JobRetentionTime", 0, true);
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      RemoveExpiredPackageDeploymentJobs(hdb);
      DBConnectionPoolReleaseConnection(hdb);
      ConfigWriteInt(L"PackageDeployment.JobRetentionTime", 7, true);
      // The test's clock is taken out only after the manager has stopped.
      SetPackageDeploymentClock(nullptr, nullptr);
      agent.stop();
      node.reset();
      ResetObjectStore();
      SetOrvaneDataDirectory(nullptr);
      std::filesystem::remove_all(m_folder);
   }

   // Retries a test left behind would otherwise run in the next test.
   void cancelWaitingJobs()
   {
      std::vector<uint32_t> waiting;
      // The ids are gathered first and cancelled after the walk, so that the callback does not
      // change the job list while it is being walked.
      EnumeratePackageDeploymentJobs(0,
                                     [&waiting](PackageDeploymentJob *job)
                                     {
                                        if (job->getStatus() == PackageDeploymentStatus::SCHEDULED)
                                           waiting.push_back(job->getId());
                                     });
      uint32_t nodeId;
      for (uint32_t id : waiting)
         CancelPackageDeploymentJob(id, 0, &nodeId);
   }

   PackageDetails addPackage(uint32_t id, const wchar_t *type, const wchar_t *platform, const wchar_t *version, const char *file)
   {
      return AddStoredPackage(m_folder, id, type, platform, version, file);
   }

   std::shared_ptr<PackageDeploymentJob> schedule(const PackageDetails &package, time_t executionTime)
   {
      auto job = std::make_shared<PackageDeploymentJob>(node->getId(), 0, executionTime, package);
      // The row is written before the job is registered. Once registered, a job that is already
      // due may start before this function returns, and its status changes need a row to go to.
      EXPECT_TRUE(job->createDatabaseRecord());
      RegisterPackageDeploymentJob(job);
      return job;
   }

   // Returns the status as the number kept in the table, for instance "8" for a cancelled job.
   std::wstring storedStatus(uint32_t jobId)
   {
      return Query(L"SELECT status FROM package_deployment_jobs WHERE id=" + std::to_wstring(jobId));
   }

   std::string m_folder;
   TestAgent agent;
   std::shared_ptr<TestNode> node;
};
} // namespace

TEST_F(PackageDeploymentTest, RemovalDeletesTheFileAndRowAndCancelsWaitingJobs)
{
   PackageDetails package = addPackage(4, L"deb", L"linux-*", L"2.0", "tool-2.0.deb");
   auto waiting = schedule(package, s_now + 3600);
   auto running = schedule(package, s_now + 3600);
   // The status is set by hand to pose as a job at work. Its execution time is an hour off, so the
   // manager leaves it alone.
   running->setStatus(PackageDeploymentStatus::INSTALLING);
   EXPECT_EQ(UninstallPackage(4), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(std::filesystem::exists(m_folder + "/packages/tool-2.0.deb"));
   EXPECT_FALSE(IsValidPackageId(4));
   EXPECT_EQ(waiting->getStatus(), PackageDeploymentStatus::CANCELLED);
   EXPECT_STREQ(waiting->getErrorMessage(), L"Package removed from server");
   // Removal touches waiting jobs only. One already installing goes on, though its package is gone
   // from the server.
   EXPECT_EQ(running->getStatus(), PackageDeploymentStatus::INSTALLING);
   // Ended by hand, because the clean-up in TearDown cancels scheduled jobs only and this one
   // would stay unfinished.
   running->setCompletedStatus(PackageDeploymentStatus::CANCELLED);
   EXPECT_EQ(UninstallPackage(4), static_cast<uint32_t>(RCC_INVALID_PACKAGE_ID));

   addPackage(3, L"msi", L"windows-x64", L"1.0", "tool-1.0.msi");
   std::filesystem::remove(m_folder + "/packages/tool-1.0.msi");
   EXPECT_EQ(UninstallPackage(3), static_cast<uint32_t>(RCC_SUCCESS)) << "a missing file is no error";

   addPackage(5, L"deb", L"*", L"1.0", "tool.deb");
   ExecuteSQL(L"UPDATE agent_pkg SET pkg_file='../outside' WHERE pkg_id=5");
   std::ofstream(m_folder + "/outside") << "not the store's";
   // The removal succeeds all the same: the row goes, and only the file outside the folder is
   // spared.
   EXPECT_EQ(UninstallPackage(5), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(std::filesystem::exists(m_folder + "/outside")) << "a name leaving the store deletes nothing outside it";
}

// Neither half of a removal is left done alone: a row the database will not
// delete keeps its file, and a file that cannot be deleted (here a folder
// with something in it) keeps its row. Jobs stay as they were.
TEST_F(PackageDeploymentTest, AFailedRemovalLeavesBothTheRowAndTheFile)
{
   PackageDetails package = addPackage(6, L"deb", L"linux-*", L"3.0", "tool-3.0.deb");
   auto waiting = schedule(package, s_now + 3600);
   {
      // The refusal lasts as long as this object, so the second removal below meets a database
      // that works again.
      RefusedDeletion refused(L"agent_pkg");
      EXPECT_EQ(UninstallPackage(6), static_cast<uint32_t>(RCC_DB_FAILURE));
   }
   EXPECT_TRUE(std::filesystem::exists(m_folder + "/packages/tool-3.0.deb"));
   EXPECT_TRUE(IsValidPackageId(6));

   std::filesystem::remove(m_folder + "/packages/tool-3.0.deb");
   // A folder that is not empty takes the place of the file, since a plain delete cannot remove
   // it.
   std::filesystem::create_directories(m_folder + "/packages/tool-3.0.deb/inside");
   EXPECT_EQ(UninstallPackage(6), static_cast<uint32_t>(RCC_IO_ERROR));
   EXPECT_TRUE(IsValidPackageId(6));
   EXPECT_EQ(waiting->getStatus(), PackageDeploymentStatus::SCHEDULED);
   std::filesystem::remove_all(m_folder + "/packages/tool-3.0.deb");
}

TEST_F(PackageDeploymentTest, RetryDelaysDoubleUpToAnHour)
{
   // The delay is 300 doubled once per retry. Retry 4 would be 4800 and is cut to 3600. At 25 the
   // plain product, about ten thousand million, no longer fits in 32 bits, so this case would show
   // a cap applied too late.
   std::map<int32_t, uint32_t> delays = {{0, 300}, {1, 600}, {2, 1200}, {3, 2400}, {4, 3600}, {25, 3600}};
   for (const auto &delay : delays)
      EXPECT_EQ(GetPackageDeploymentRetryDelay(delay.first), delay.second) << delay.first;
}

TEST_F(PackageDeploymentTest, UnreachableAgentIsRetriedWithGrowingDelays)
{
   PackageDetails package = addPackage(6, L"deb", L"linux-*", L"1.0", "tool.deb");
   // Nothing is expected to listen on port 1, so each attempt fails at the connection.
   node->setAgentPort(1);
   schedule(package, s_now);
   for (int retry = 1; retry <= 5; retry++)
   {
      // Every retry is a job and a row of its own, told apart by its retry count.
      std::wstring where = L" FROM package_deployment_jobs WHERE retry_count=" + std::to_wstring(retry);
      ASSERT_TRUE(WaitUntil([&] { return Query(L"SELECT id" + where) != L"<none>"; })) << "retry " << retry;
      std::wstring delay = Query(L"SELECT execution_time-creation_time" + where);
      // The first retry carries count 1 but uses the delay for 0, so the delays run 300, 600,
      // 1200, 2400 and 3600.
      EXPECT_EQ(delay, std::to_wstring(GetPackageDeploymentRetryDelay(retry - 1))) << "retry " << retry;
      // Adding exactly the stored delay makes this retry due, and its failure creates the row the
      // next round waits for.
      s_now += std::stoll(delay);
   }
   // The five failures are the first job and retries 1 to 4. Retry 5 is still waiting and is
   // cancelled in TearDown.
   EXPECT_EQ(Query(L"SELECT COUNT(*) FROM package_deployment_log WHERE status=7"), L"5");
   // The lowest id is the first job. Its reason is the bare connection error, without the note
   // about the limit, because a retry followed.
   EXPECT_EQ(Query(L"SELECT failure_reason FROM package_deployment_log WHERE job_id=(SELECT MIN(job_id) FROM package_deployment_log)"),
             L"Unable to connect to agent");
}

TEST_F(PackageDeploymentTest, RetryLimitOfZeroEndsTheFirstFailure)
{
   ConfigWriteInt(L"PackageDeployment.MaxRetryCount", 0, true);
   node->setAgentPort(1);
   // Neither stored nor registered, so the manager does not know this job and only the call below
   // runs it.
   auto job = std::make_shared<PackageDeploymentJob>(node->getId(), 0, s_now, addPackage(7, L"deb", L"*", L"1.0", "tool.deb"));
   job->execute();
   EXPECT_EQ(job->getStatus(), PackageDeploymentStatus::FAILED);
   EXPECT_STREQ(job->getErrorMessage(), L"Unable to connect to agent (retry limit of 0 reached)");
   // The job itself was never stored, so any row here would be a retry made in spite of the limit.
   EXPECT_EQ(Query(L"SELECT COUNT(*) FROM package_deployment_jobs"), L"0");
}

TEST_F(PackageDeploymentTest, PackagesAreInstalledOrRefusedByPlatform)
{
   // Reported in addition to the linux-x64 of SetUp. The second case shows that it takes
   // precedence: linux-* would match that name but is refused.
   agent.config().options["value:System.OSPlatformName"] = "ubuntu-x64";
   struct Case
   {
      const char *name;
      const wchar_t *type;
      const wchar_t *platform;
      const char *sourceSupport;
      PackageDeploymentStatus status;
      const wchar_t *message;
   } cases[] = {
       {"OS platform matches", L"deb", L"ubuntu-*", "", PackageDeploymentStatus::COMPLETED, L""},
       {"OS platform differs", L"deb", L"linux-*", "", PackageDeploymentStatus::FAILED, L"Package is not compatible with target platform"},
       {"source without support", L"agent-installer", L"SRC", "0", PackageDeploymentStatus::FAILED,
        L"Package is not compatible with target platform"},
   };
   uint32_t id = 10;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      agent.config().options["value:Agent.SourcePackageSupport"] = c.sourceSupport;
      auto job = std::make_shared<PackageDeploymentJob>(node->getId(), 0, s_now, addPackage(id, c.type, c.platform, L"1.0", "pkg.bin"));
      // The row goes before the job runs, which shows that a job works from the details it was
      // given. The increment also gives the next case a new id.
      ExecuteSQL((L"DELETE FROM agent_pkg WHERE pkg_id=" + std::to_wstring(id++)).c_str());
      job->execute();
      EXPECT_EQ(job->getStatus(), c.status);
      EXPECT_STREQ(job->getErrorMessage(), c.message);
   }
   // Of three jobs only the first reached the agent with an install command. The refused ones
   // stopped before it.
   EXPECT_EQ(agent.countReceived(CMD_INSTALL_PACKAGE), 1u);
}

TEST_F(PackageDeploymentTest, UpgradeWaitsForTheAgentToReturnWithTheNewVersion)
{
   // The job pauses 20 seconds at a time, and the number of pauses is the wait time divided by 20,
   // rounded up: 15 gives 1, 600 gives 30 and 610 gives 31. An agent that comes back ends the wait
   // early, here after 2.
   struct Case
   {
      const char *name;
      int32_t waitTime;
      const char *upgradedTo;
      bool agentStaysAway;
      size_t sleeps;
      const wchar_t *message;
   } cases[] = {
       {"upgraded", 600, "9.9.0", false, 2, L""},
       {"other version", 600, "9.8.0", false, 2, L"Agent's version doesn't match package version after upgrade"},
       {"gone, short wait", 15, "9.9.0", true, 1, L"Unable to contact agent after upgrade"},
       {"gone, default wait", 600, "9.9.0", true, 30, L"Unable to contact agent after upgrade"},
       {"gone, wait rounded up", 610, "9.9.0", true, 31, L"Unable to contact agent after upgrade"},
   };
   PackageDetails package = addPackage(20, L"agent-installer", L"linux-*", L"9.9.0", "agent-9.9.0.sh");
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      ConfigWriteInt(L"Agent.Upgrade.WaitTime", c.waitTime, true);
      agent.config().options["upgrade-version"] = c.upgradedTo;
      // Undoes the upgrade of the case before, as the same agent serves them all. The port is set
      // again for the same reason, since a case may have left it at 1.
      agent.setUpgradedVersion(L"");
      node->setAgentPort(agent.port());
      s_sleeps.clear();
      s_onSleep = [&](uint32_t)
      {
         // The first pause comes after the upgrade was handed over, so the connection is lost only
         // for the wait and not for the upload. That is why the message speaks of the time after
         // the upgrade.
         if (c.agentStaysAway)
            node->setAgentPort(1);
      };
      auto job = std::make_shared<PackageDeploymentJob>(node->getId(), 0, s_now, package);
      job->execute();
      EXPECT_EQ(s_sleeps.size(), c.sleeps);
      EXPECT_EQ(std::count(s_sleeps.begin(), s_sleeps.end(), 20u), static_cast<long>(s_sleeps.size()));
      EXPECT_STREQ(job->getErrorMessage(), c.message);
      // An empty message in the table stands for success, and any other text for a failed job.
      EXPECT_EQ(job->getStatus(), (c.message[0] == 0) ? PackageDeploymentStatus::COMPLETED : PackageDeploymentStatus::FAILED);
   }
}

TEST_F(PackageDeploymentTest, OnlyScheduledJobsCanBeCancelled)
{
   PackageDetails package = addPackage(30, L"agent-installer", L"linux-*", L"9.9.0", "agent-9.9.0.sh");
   agent.config().options["upgrade-version"] = "9.9.0";
   auto later = schedule(package, s_now + 3600);
   // Both are atomic because the hook runs on the job's thread while the test reads and writes
   // them from its own.
   std::atomic<uint32_t> midRunRcc{0};
   std::atomic<uint32_t> runningId{0};
   s_onSleep = [&](uint32_t)
   {
      uint32_t nodeId = 0;
      // A refusal is not zero, so after the first pause this condition keeps later pauses, also
      // those of the job further down, from trying again.
      if (midRunRcc == 0)
         midRunRcc = CancelPackageDeploymentJob(runningId, 0, &nodeId);
   };
   // Built here and not by schedule(), because the hook needs the id before the job is registered
   // and may start.
   auto running = std::make_shared<PackageDeploymentJob>(node->getId(), 0, s_now, package);
   runningId = running->getId();
   ASSERT_TRUE(running->createDatabaseRecord());
   RegisterPackageDeploymentJob(running);
   ASSERT_TRUE(WaitUntil([&] { return running->isCompleted(); }));
   // The cancellation came during a pause and was refused, and the job went on to complete.
   EXPECT_EQ(midRunRcc.load(), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST));
   EXPECT_EQ(running->getStatus(), PackageDeploymentStatus::COMPLETED) << running->getErrorMessage();

   uint32_t nodeId = 0;
   EXPECT_EQ(CancelPackageDeploymentJob(later->getId(), 0, &nodeId), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(nodeId, node->getId());
   EXPECT_EQ(storedStatus(later->getId()), L"8");
   // A cancelled job is no longer scheduled, so a second cancellation is refused like that of a
   // running one.
   EXPECT_EQ(CancelPackageDeploymentJob(later->getId(), 0, &nodeId), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST));
   EXPECT_EQ(CancelPackageDeploymentJob(999999, 0, &nodeId), static_cast<uint32_t>(RCC_INVALID_TASK_ID));
   // A job due at the same time runs in the scan that would run the cancelled one.
   auto alongside = schedule(package, s_now + 3600);
   // Both jobs are now due. Once the other one has completed, the scan has had its chance to run
   // the cancelled job too.
   s_now += 3600;
   EXPECT_TRUE(WaitUntil([&] { return alongside->isCompleted(); }, 10000));
   EXPECT_EQ(later->getStatus(), PackageDeploymentStatus::CANCELLED) << "a cancelled job never runs";
}

TEST_F(PackageDeploymentTest, HistoryListsEveryJobOnce)
{
   PackageDetails package = addPackage(40, L"deb", L"*", L"1.0", "tool.deb");
   auto inMemory = schedule(package, s_now + 3600);
   uint32_t nodeId = 0;
   // The cancelled job is now both in memory and in the table, which is where it could be listed
   // twice.
   ASSERT_EQ(CancelPackageDeploymentJob(inMemory->getId(), 0, &nodeId), static_cast<uint32_t>(RCC_SUCCESS));
   // Written straight into the table after the manager started, so this job is known from its row
   // alone.
   ExecuteSQL(L"INSERT INTO package_deployment_jobs (id,pkg_id,node_id,user_id,creation_time,execution_time,completion_time,status,"
              L"failure_reason,retry_count) VALUES (900001,40,1,0,1,1,2,6,NULL,0)");
   std::map<uint32_t, int> seen;
   EnumeratePackageDeploymentJobs(0, [&seen](PackageDeploymentJob *job) { seen[job->getId()]++; });
   // Looking up an id that was not listed gives 0, so a missing job fails here just as a doubled
   // one does.
   EXPECT_EQ(seen[inMemory->getId()], 1);
   EXPECT_EQ(seen[900001], 1);
   for (const auto &entry : seen)
      EXPECT_EQ(entry.second, 1) << entry.first;
}

TEST_F(PackageDeploymentTest, FailedStatusWriteIsRetriedUntilItHolds)
{
   auto job = schedule(addPackage(50, L"deb", L"*", L"1.0", "tool.deb"), s_now + 3600);
   // With the table renamed, a write of the status fails, while the job in memory is untouched.
   ExecuteSQL(L"ALTER TABLE package_deployment_jobs RENAME TO package_deployment_jobs_away");
   LogCapture log;
   uint32_t nodeId = 0;
   // The cancellation holds in memory and is reported as done even though the row could not be
   // written. The job notes that its status is still unsaved.
   EXPECT_EQ(CancelPackageDeploymentJob(job->getId(), 0, &nodeId), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(job->isStatusSaved());
   ExecuteSQL(L"ALTER TABLE package_deployment_jobs_away RENAME TO package_deployment_jobs");
   EXPECT_TRUE(log.contains(L"cannot save status of job")) << log.dump();
   // The flag follows the write, so the row alone could be seen before it.
   ASSERT_TRUE(WaitUntil([&] { return job->isStatusSaved(); }));
   EXPECT_EQ(storedStatus(job->getId()), L"8");
}

TEST_F(PackageDeploymentTest, AgentWithoutIsolatedUpgradeGetsThePlainUpload)
{
   // The agent answers this command as one it does not know, which is what makes the job choose
   // the other way to send the file.
   agent.config().unknownCommands.insert(CMD_UPLOAD_AGENT_UPGRADE_PACKAGE);
   agent.config().options["upgrade-version"] = "9.9.0";
   auto job = std::make_shared<PackageDeploymentJob>(node->getId(), 0, s_now,
                                                     addPackage(60, L"agent-installer", L"linux-*", L"9.9.0", "agent-9.9.0.sh"));
   LogCapture log;
   job->execute();
   EXPECT_EQ(job->getStatus(), PackageDeploymentStatus::COMPLETED) << job->getErrorMessage();
   EXPECT_TRUE(log.contains(L"does not support isolated upgrade flow, falling back to legacy upload")) << log.dump();
   EXPECT_EQ(agent.countReceived(CMD_TRANSFER_FILE), 1u);
   // Checked first, since the next line follows the pointer.
   ASSERT_NE(agent.lastReceived(CMD_UPGRADE_AGENT), nullptr);
   // An id of 0 tells the agent that no isolated upload belongs to this upgrade.
   EXPECT_EQ(agent.lastReceived(CMD_UPGRADE_AGENT)->getFieldAsUInt32(VID_PACKAGE_UPLOAD_ID), 0u);
}

TEST_F(PackageDeploymentTest, ScheduledTaskDeploysToTheTaskNode)
{
   addPackage(70, L"deb", L"linux-*", L"1.0", "tool.deb");
   struct Case
   {
      const char *name;
      uint32_t objectId;
      const wchar_t *data;
      const wchar_t *line;
      size_t installs;
   } cases[] = {
       {"deployed", node->getId(), L"package=70",
        L"ExecuteScheduledPackageDeployment: scheduled deployment of package [70] on node \"web-1\"", 1},
       {"unknown package", node->getId(), L"package=71", L"ExecuteScheduledPackageDeployment: cannot read package details (RCC = 36)", 0},
       {"unknown object", 999999, L"package=70", L"ExecuteScheduledPackageDeployment: invalid object ID [999999]", 0},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      // The agent counts over all cases, so each case compares with the count it started from.
      size_t before = agent.countReceived(CMD_INSTALL_PACKAGE);
      LogCapture log;
      DeployAgentPackageTask(std::make_shared<ScheduledTaskParameters>(nullptr, 0, c.objectId, c.data, nullptr, nullptr));
      EXPECT_TRUE(log.contains(c.line)) << log.dump();
      // The task only hands the job over and the install follows on another thread, hence the
      // wait. Where no install is due, the condition holds at once.
      EXPECT_TRUE(WaitUntil([&] { return agent.countReceived(CMD_INSTALL_PACKAGE) - before == c.installs; }));
   }
}

TEST_F(PackageDeploymentTest, ClientsSeeJobsAsMessageAndJson)
{
   auto job = schedule(addPackage(80, L"deb", L"linux-*", L"1.0", "tool.deb"), s_now + 3600);
   uint32_t nodeId = 0;
   // Cancelled, so that the job has a final status and stays at rest while it is listed.
   ASSERT_EQ(CancelPackageDeploymentJob(job->getId(), 0, &nodeId), static_cast<uint32_t>(RCC_SUCCESS));

   OVCPMessage msg;
   GetPackageDeploymentJobs(&msg, 0);
   // Exactly one element, which depends on TearDown having cleared the jobs of earlier tests from
   // memory.
   ASSERT_EQ(msg.getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_LIST_BASE), job->getId());
   EXPECT_EQ(msg.getFieldAsInt16(VID_LIST_BASE + 3), 8);
   // The clock stands still in this test, so a time taken during it equals s_now. The execution
   // time would be 3600 later.
   EXPECT_EQ(msg.getFieldAsInt64(VID_LIST_BASE + 6), static_cast<int64_t>(s_now));
   wchar_t text[64];
   EXPECT_STREQ(msg.getFieldAsString(VID_LIST_BASE + 12, text, 64), L"tool.deb");

   json_t *jobs = GetPackageDeploymentJobsAsJson(0);
   ASSERT_EQ(json_array_size(jobs), 1u);
   json_t *first = json_array_get(jobs, 0);
   std::vector<std::string> keys;
   for (void *it = json_object_iter(first); it != nullptr; it = json_object_iter_next(first, it))
      keys.push_back(json_object_iter_key(it));
   // The list fixes the order of the keys as well as their names.
   EXPECT_EQ(keys, (std::vector<std::string>{"id", "packageId", "packageName", "packageType", "version", "platform", "packageFile",
                                             "nodeId", "nodeName", "userId", "status", "statusText", "retryCount", "creationTime",
                                             "executionTime", "completionTime"}))
       << "no error message while there is none";
   EXPECT_STREQ(json_string_value(json_object_get(first, "statusText")), "cancelled");
   EXPECT_STREQ(json_string_value(json_object_get(first, "nodeName")), "web-1");
   // The array was handed to the caller, who has to release it. The objects and strings taken from
   // it are borrowed and must not be used after this.
   json_decref(jobs);
}
