// Uploads from the file store to the test agent on 127.0.0.1: a failing
// upload retried by scheduled tasks on a test clock, retry texts that keep
// commas in names, local names read from the store by their last component,
// and a scheduled run of a user who may not control the node.
#include "file-transfer-test-support.h"
#include "log-capture.h"
#include "scheduler-test-support.h"
#include "test-agent.h"

#include <ovcore-comm.h>
#include <ovcore-nodes-file-upload.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>

#include <ovbgtask.h>
#include <ovcp-codes.h>
#include <ovdirs.h>
#include <ovsrv-agent-errors.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// The fixture puts the server's file store and the agent's root folder under one temporary
// directory, starts the agent, the transfer pool and a node that points at the agent, and sets the
// scheduler to the test clock. Tests start an upload directly or through UploadFileTask, wait
// until the background tasks have finished, and then look at the agent's files, its count of
// received commands and the scheduler. A pending retry is taken out of the scheduler with
// takeRetry and run by the test itself, so no test waits ten minutes.
const uint32_t OWNER = 7;
// Holds read access alone in SetUp, so a scheduled run under this user must be refused.
const uint32_t READER = 8;

std::wstring Wide(const std::string &text)
{
   wchar_t *wide = WideStringFromUTF8String(text.c_str());
   std::wstring result(wide);
   MemFree(wide);
   return result;
}

// An empty list also counts as finished, so wait on this only after the upload under test has been
// started.
bool AllBackgroundTasksFinished()
{
   for (const std::shared_ptr<BackgroundTask> &task : GetBackgroundTasks())
      if (!task->isFinished())
         return false;
   return true;
}

class FileUploadTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to
      // a literal.
      char folder[] = "/tmp/ov-file-upload-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      m_folder = folder;
      SetOrvaneDataDirectory(Wide(m_folder).c_str());
      std::filesystem::create_directories(m_folder + "/files");
      std::filesystem::create_directories(m_folder + "/agent/in");
      agent.config().fileRoot = m_folder + "/agent";
      ASSERT_TRUE(agent.start());
      g_fileTransferThreadPool = ThreadPoolCreate(L"FILE-TRANSFER", 1, 4);
      SetSchedulerClock(TestClock);
      node = Insert(std::make_shared<TransferNode>(L"web-1", Address(L"127.0.0.1"), 0));
      node->setStatusValue(STATUS_NORMAL);
      // The port is read from the agent after its start and given to the node, which sends the
      // upload there.
      node->setAgentPort(agent.port());
      node->updateCapabilities(NC_IS_NATIVE_AGENT, true);
      node->setUserAccess(OWNER, ACCESS_READ | ACCESS_CONTROL);
      node->setUserAccess(READER, ACCESS_READ);
   }
   void TearDown() override
   {
      // Transfers use the pool, the agent and the node, so they must end before any of these is
      // torn down. EXPECT rather than ASSERT lets the rest of the cleanup run after a timeout.
      EXPECT_TRUE(WaitFor(AllBackgroundTasksFinished));
      // A retry left pending would otherwise be found by takeRetry in the next test.
      DeleteScheduledTaskByHandlerId(L"Upload.File");
      SetSchedulerClock(nullptr);
      ThreadPoolDestroy(g_fileTransferThreadPool);
      g_fileTransferThreadPool = nullptr;
      agent.stop();
      node.reset();
      ResetObjectStore();
      SetOrvaneDataDirectory(nullptr);
      std::filesystem::remove_all(m_folder);
   }

   void store(const std::string &name, const std::string &content) { std::ofstream(m_folder + "/files/" + name, std::ios::binary) << content; }

   // Gives an empty string for a file that can't be opened, so a missing file and an empty one
   // look alike here.
   std::string agentFile(const std::string &name) const
   {
      std::ifstream file(m_folder + "/agent/" + name, std::ios::binary);
      std::stringstream content;
      content << file.rdbuf();
      return content.str();
   }

   // An upload can reach the agent as either command, so both are summed; one attempt counts once
   // as long as it sends just one of them.
   size_t attempts() { return agent.countReceived(CMD_UPLOAD_USER_FILE_TO_AGENT) + agent.countReceived(CMD_TRANSFER_FILE); }

   // The pending retry, taken out of the scheduler as it would take it to
   // run; null when there is none.
   std::shared_ptr<ScheduledTaskParameters> takeRetry(time_t *executionTime)
   {
      ScheduledTask *task = FindScheduledTaskByHandlerId(L"Upload.File", false);
      if (task == nullptr)
         return nullptr;
      *executionTime = task->getScheduledExecutionTime();
      // The shared pointer is taken before the task is deleted, so the parameters outlive it.
      std::shared_ptr<ScheduledTaskParameters> parameters = task->getParameters();
      EXPECT_EQ(DeleteScheduledTask(task->getId(), 0, SYSTEM_ACCESS_FULL, nullptr, nullptr), 0u);
      return parameters;
   }

   // Parent of "files", the server's store, and of "agent", the agent's root; TearDown removes it
   // whole.
   std::string m_folder;
   TestAgent agent;
   std::shared_ptr<TransferNode> node;
};
} // namespace

// The direct start is the first attempt and leaves a retry whose text ends in 4. Each run then
// leaves one with the number lowered, 3, 2, 1, 0, and the run with 0 leaves none: 1 + 5 = 6
// attempts and five texts.
TEST_F(FileUploadTest, FailingUploadIsTriedSixTimesTenMinutesApart)
{
   store("report.txt", "totals");
   agent.config().options["upload-error"] = std::to_string(ERR_IO_FAILURE);
   ASSERT_NE(StartFileUploadToAgent(node, L"report.txt", L"in/report.txt", OWNER), 0u);
   ASSERT_TRUE(WaitFor(AllBackgroundTasksFinished));
   std::vector<std::wstring> retryTexts;
   time_t executionTime = 0;
   while (std::shared_ptr<ScheduledTaskParameters> retry = takeRetry(&executionTime))
   {
      EXPECT_EQ(executionTime, s_now + 600);
      EXPECT_EQ(retry->m_userId, OWNER);
      EXPECT_EQ(retry->m_objectId, node->getId());
      retryTexts.emplace_back(retry->m_persistentData);
      // Moving the clock to the planned time makes the next retry due 600 seconds after this one,
      // not after the first attempt.
      s_now = executionTime;
      UploadFileTask(retry);
      ASSERT_TRUE(WaitFor(AllBackgroundTasksFinished));
      // Ends the loop with a failure if retries never stop.
      ASSERT_LE(retryTexts.size(), 6u);
   }
   EXPECT_EQ(attempts(), 6u);
   EXPECT_EQ(retryTexts, (std::vector<std::wstring>{L"report.txt,in/report.txt,4", L"report.txt,in/report.txt,3", L"report.txt,in/report.txt,2",
                                                    L"report.txt,in/report.txt,1", L"report.txt,in/report.txt,0"}));
}

// The retry's text carries the names whole, and the retry sends the file.
TEST_F(FileUploadTest, NameWithCommaSurvivesTheRetry)
{
   // The comma separates the fields of the retry text, and the literal %2C looks like an escaped
   // comma. Having both in one name shows that neither is mistaken for the other.
   store("a,b%2C.txt", "comma");
   agent.config().options["upload-error"] = std::to_string(ERR_IO_FAILURE);
   StartFileUploadToAgent(node, L"a,b%2C.txt", L"in/a,b%2C.txt", OWNER);
   ASSERT_TRUE(WaitFor(AllBackgroundTasksFinished));
   time_t executionTime = 0;
   std::shared_ptr<ScheduledTaskParameters> retry = takeRetry(&executionTime);
   ASSERT_NE(retry, nullptr);
   // The failure is lifted only after the retry exists, so the second attempt can succeed from the
   // stored text alone.
   agent.config().options.erase("upload-error");
   UploadFileTask(retry);
   ASSERT_TRUE(WaitFor(AllBackgroundTasksFinished));
   EXPECT_EQ(agentFile("in/a,b%2C.txt"), "comma");
   EXPECT_EQ(takeRetry(&executionTime), nullptr) << "a completed upload schedules nothing";
}

TEST_F(FileUploadTest, LocalNameIsItsLastComponentInTheStore)
{
   struct Case
   {
      const wchar_t *localFile;
      const wchar_t *storedName;
   } cases[] = {
       {L"..\\..\\x", L"x"},
       {L"../../x", L"x"},
       {L"dir/sub\\x.txt", L"x.txt"},
       {L"x", L"x"},
   };
   for (const Case &c : cases)
   {
      FileUploadJob job(node, c.localFile, nullptr, OWNER);
      // Comparing as paths goes element by element, so a doubled separator at the join makes no
      // difference.
      EXPECT_EQ(std::filesystem::path(job.getLocalFilePath().cstr()), std::filesystem::path(Wide(m_folder + "/files")) / c.storedName)
         << c.localFile;
      EXPECT_EQ(std::wstring(job.getDescription().cstr()), std::wstring(L"Uploading file ") + c.storedName + L" to web-1");
   }
}

TEST_F(FileUploadTest, ScheduledRunStartsNothingWithoutControlRightOrParameters)
{
   store("report.txt", "totals");
   // The list can still hold finished tasks, so the test compares with the count before the run
   // and not with zero.
   size_t tasksBefore = GetBackgroundTasks().size();
   LogCapture log;
   // The text is well formed, with an empty remote name and no retries left, so the missing
   // control right is what stops this run.
   UploadFileTask(std::make_shared<ScheduledTaskParameters>(nullptr, READER, node->getId(), L"report.txt,,0", nullptr, nullptr));
   EXPECT_EQ(GetBackgroundTasks().size(), tasksBefore);
   EXPECT_TRUE(log.contains(L"ScheduledUploadFile: Access to node web-1 denied")) << log.dump();

   FileUploadJob invalid(L"report.txt", node, OWNER);
   EXPECT_FALSE(invalid.isValid());
   EXPECT_STREQ(invalid.getDescription().cstr(), L"Invalid job");
   // Without its commas the text lacks the remote name and the retry count. OWNER passes the
   // access check, so here a job does run and fails as invalid, without reaching the agent or
   // leaving a retry.
   UploadFileTask(std::make_shared<ScheduledTaskParameters>(nullptr, OWNER, node->getId(), L"report.txt", nullptr, nullptr));
   ASSERT_TRUE(WaitFor(AllBackgroundTasksFinished));
   EXPECT_TRUE(log.contains(L"File upload to web-1 [" + std::to_wstring(node->getId()) + L"] failed (invalid job configuration)")) << log.dump();
   EXPECT_EQ(attempts(), 0u);
   time_t executionTime = 0;
   EXPECT_EQ(takeRetry(&executionTime), nullptr);
}
