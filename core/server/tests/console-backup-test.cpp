// BACKUP at the console against the in-memory backup module: a node found
// by ID or by name, its registration and last job, a job started, the
// latest backup shown as text or held back as binary, and the provider's
// refusals as its error texts.
#include "capturing-console.h"
#include "lookup-tree.h"
#include "memory-backup-module.h"

#include <ovcore-comm.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects.h>
#include <ovcore-server-console.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace
{
// Fixture that puts one node and one backup provider behind the real console command parser. The
// module list, the provider and the object store are process-wide, so both SetUp and TearDown
// reset them to keep tests independent.
class ConsoleBackupTest : public testing::Test
{
 protected:
   MemoryBackupModule &backups = MemoryBackupModule::get();
   std::shared_ptr<Node> node;

   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      g_moduleList.clear();
      backups.reset();
      backups.load(L"MEMBACKUP");
      // Comes after the provider is loaded, so that the interface is set up with MEMBACKUP in the
      // module list.
      InitDeviceBackupInterface();
      node = Insert(std::make_shared<Node>(L"core1", Address(L"10.0.0.1"), 0));
   }
   void TearDown() override
   {
      g_moduleList.clear();
      backups.reset();
      // Run again with the module list empty, so that the next test does not inherit this
      // provider.
      InitDeviceBackupInterface();
      ResetObjectStore();
   }

   // Each command gets a console of its own, so the returned text holds the output of that command
   // alone.
   static std::wstring run(const std::wstring &line)
   {
      CapturingConsole console;
      ProcessConsoleCommand(line.c_str(), &console);
      return console.output;
   }
   // The ID is read from the node because the test never chooses it, so expected texts cannot
   // spell it out.
   std::wstring nodeLine(const wchar_t *label) const
   {
      return std::wstring(label) + node->getName() + L" [" + std::to_wstring(node->getId()) + L"]\n";
   }
   static std::wstring localTime(int64_t seconds)
   {
      time_t t = static_cast<time_t>(seconds);
      struct tm local;
      localtime_r(&t, &local);
      wchar_t text[64];
      wcsftime(text, 64, L"%Y-%m-%d %H:%M:%S", &local);
      return text;
   }
};
} // namespace

TEST_F(ConsoleBackupTest, StatusNamesTheNodeItsRegistrationAndItsLastJob)
{
   const struct
   {
      int32_t jobStatus;
      const wchar_t *shown;
   } jobs[] = {{0, L"SUCCESSFUL"}, {1, L"FAILED"}, {2, L"UNKNOWN"}, {7, L"UNKNOWN"}};
   // Codes 2 and 7 both show UNKNOWN: 7 stands for a code outside the named ones. The last job is
   // put back to its default each round, so that only the status differs.
   for (const auto &job : jobs)
   {
      backups.lastJob = MemoryBackupModule::DEFAULT_LAST_JOB;
      backups.lastJob.jobStatus = job.jobStatus;
      EXPECT_EQ(run(L"backup status " + std::to_wstring(node->getId())),
                nodeLine(L"Node:       ") + L"Registered: yes\nLast job:   " + job.shown + L"\n\n");
   }
   EXPECT_EQ(run(L"backup sta core1"), run(L"backup status " + std::to_wstring(node->getId()))) << "by name as by ID; STA is STATUS, which comes first";

   // A provider error does not replace the whole answer: the node line stays, the node counts as
   // not registered and the error text takes the place of the job status.
   backups.status = DeviceBackupApiStatus::EXTERNAL_API_ERROR;
   EXPECT_EQ(run(L"backup status core1"), nodeLine(L"Node:       ") + L"Registered: no\nLast job:   " +
                                              GetDeviceBackupApiErrorMessage(DeviceBackupApiStatus::EXTERNAL_API_ERROR) + L"\n\n");
}

TEST_F(ConsoleBackupTest, StartRunsAJobOrSaysWhyNot)
{
   // STAR is the shortest form that reaches START, since STA is taken by STATUS.
   EXPECT_EQ(run(L"backup star core1"), L"Backup job started for node core1 [" + std::to_wstring(node->getId()) + L"]\n\n");
   // Fatal on failure, because the next line reads element 0, which an empty list does not have.
   ASSERT_EQ(backups.startedJobs().size(), 1u);
   EXPECT_EQ(backups.startedJobs()[0], node->getId());

   backups.status = DeviceBackupApiStatus::JOB_ALREADY_IN_PROGRESS;
   EXPECT_EQ(run(L"backup start core1"), std::wstring(L"ERROR: ") + GetDeviceBackupApiErrorMessage(backups.status) + L"\n\n");
}

TEST_F(ConsoleBackupTest, ShowPrintsTheLatestBackupsConfigurationsOrHoldsBackBinaryData)
{
   // The stores in this test pass 5, 6 and 7, and each show command is expected to print the one
   // stored last.
   backups.store(node->getId(), 5, "hostname core1\n", "hostname core1\nip routing\n");
   std::wstring shown = run(L"backup sh core1");
   std::wstring head = nodeLine(L"Node:      ");
   ASSERT_EQ(shown.compare(0, head.size(), head), 0) << shown;
   // Each configuration brings its own final newline and the command adds more, hence the blank
   // lines before the next heading. The time itself is not compared, only its label.
   EXPECT_NE(shown.find(L"\nBinary:    no\n\n=== Running Configuration ===\nhostname core1\n\n\n=== Startup Configuration ===\n"
                        L"hostname core1\nip routing\n\n"),
             std::wstring::npos)
       << shown;
   EXPECT_NE(shown.find(L"Timestamp: "), std::wstring::npos);

   backups.store(node->getId(), 6, MemoryBackupModule::TEXT_CONFIG, "");
   shown = run(L"backup show core1");
   EXPECT_NE(shown.find(L"banner motd \"Gr\u00fc\u00df Gott\""), std::wstring::npos) << "UTF-8 reaches the console as text";
   EXPECT_EQ(shown.find(L"Startup Configuration"), std::wstring::npos) << "no startup configuration, no heading";

   // The flag passed last marks the data as binary; neither the content nor its heading may then
   // appear.
   backups.store(node->getId(), 7, MemoryBackupModule::BINARY_CONFIG, "", true);
   shown = run(L"backup show core1");
   EXPECT_NE(shown.find(L"Binary:    yes\n\n(binary data not displayed)\n"), std::wstring::npos) << shown;
   EXPECT_EQ(shown.find(L"=== Running"), std::wstring::npos);

   // The provider now refuses although three backups are stored, so the error must come from its
   // answer and not from an empty store.
   backups.status = DeviceBackupApiStatus::DEVICE_NOT_REGISTERED;
   EXPECT_EQ(run(L"backup show core1"), std::wstring(L"ERROR: ") + GetDeviceBackupApiErrorMessage(backups.status) + L"\n\n");
}

TEST_F(ConsoleBackupTest, ANodeNoIdOrNameFindsIsNotFound)
{
   // Covers all three subcommands, with an unknown name, an unused ID and the ID 0.
   for (const wchar_t *line : {L"backup status core2", L"backup start 999999", L"backup show 0"})
      EXPECT_EQ(run(line), L"ERROR: Node not found\n\n") << line;
   // The zone's ID does exist, so this fails if the lookup accepts an object without checking its
   // class.
   auto zone = Insert(std::make_shared<Zone>(5, L"edge"));
   EXPECT_EQ(run(L"backup status " + std::to_wstring(zone->getId())), L"ERROR: Node not found\n\n") << "an object that is not a node";
}
