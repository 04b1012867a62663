// The registry of data exports: the request read from a client message,
// the task that finds its record behind the start gate, a failed run whose
// files are deleted, and the removal of an export once its archive and a
// kept mapping file were each delivered. The archive writer is a stand-in
// handed in through the runner hook, as the sessions layer hands in its own.
#include <ovcore-dc-services-export.h>

#include <ovbgtask.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace
{
// The writer gets no parameter for this folder or the two switches below, so a test sets them
// before it calls started(); SetUp puts them back to their plain values for each test.
fs::path s_folder;
bool s_fail = false;
bool s_writeMapping = false;

// The task id in the base name keeps the files of several exports in one folder apart. Each stream
// is a temporary that closes at the end of its statement, so the files are complete on disk before
// the function returns.
bool FakeWriter(const DataExportRequest &request, DataExportInfo *record, BackgroundTask *task)
{
   std::string base = (s_folder / ("export-" + std::to_string(task->getId()))).string();
   // The name goes into the record here, so that a run that fails later still tells the registry
   // which file to delete.
   record->fileName = String((base + ".zip").c_str());
   std::ofstream(base + ".zip") << "zip";
   record->metricCount = static_cast<int32_t>(request.dciList.size());
   record->sampleCount = 7;
   if (s_writeMapping)
   {
      record->mappingFileName = String((base + "-mapping.csv").c_str());
      std::ofstream(base + "-mapping.csv") << "pseudonym,type,id,name\n";
   }
   // The failure comes last, after both files and the counts exist, so a failed run has something
   // to clean up and counts to keep.
   return s_fail ? task->failure(L"Cannot write sample data") : true;
}

// Polls every 5 ms for at most 20 seconds. A task that hangs comes back with whatever state it has
// then, so the caller's comparison fails instead of the test run standing still. The steady clock
// keeps the limit independent of changes to the system time.
BackgroundTaskState Finished(const std::shared_ptr<BackgroundTask> &task)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
   while (!task->isFinished() && (std::chrono::steady_clock::now() < deadline))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   return task->getState();
}

class DataExportRegistryTest : public testing::Test
{
 protected:
   // Another suite in the same process may have made the MAIN pool already. In that case s_pool
   // stays null and TearDownTestSuite leaves that pool alone.
   static void SetUpTestSuite()
   {
      if (ThreadPoolGetByName(L"MAIN") == nullptr)
         s_pool = ThreadPoolCreate(L"MAIN", 1, 2);
   }
   static void TearDownTestSuite()
   {
      if (s_pool != nullptr)
         ThreadPoolDestroy(s_pool);
      s_pool = nullptr;
   }
   void SetUp() override
   {
      // The process id keeps test programs that run side by side out of each other's folder; the
      // removal clears what an earlier process with the same id may have left.
      s_folder = fs::path(testing::TempDir()) / ("ov-export-registry-" + std::to_string(getpid()));
      fs::remove_all(s_folder);
      fs::create_directories(s_folder);
      s_fail = false;
      s_writeMapping = false;
      SetDataExportRunner(FakeWriter);
   }
   void TearDown() override { fs::remove_all(s_folder); }

   // Starts an export of two items, hence the metric count of 2 that the tests expect. The
   // returned task supplies the id under which the registry is asked.
   static std::shared_ptr<BackgroundTask> started(uint32_t userId)
   {
      DataExportRequest request;
      request.dciList = {1, 2};
      std::shared_ptr<BackgroundTask> task = StartDataExport(request, userId);
      EXPECT_NE(task, nullptr);
      return task;
   }

   // Not null only while this suite owns the pool.
   static ThreadPool *s_pool;
};

ThreadPool *DataExportRegistryTest::s_pool = nullptr;
} // namespace

TEST(DataExportRequestMessage, CountsAreClampedAndTheMappingIsKeptOnlyForAnAnonymisedExport)
{
   OVCPMessage msg;
   msg.setField(VID_OBJECT_ID, static_cast<uint32_t>(5));
   msg.setField(VID_NUM_TAGS, static_cast<int32_t>(2000));
   // Indexes 0 to 1023 are read and index 3 has no field, which gives 1024 - 1 = 1023 patterns. A
   // limit on the patterns found, in place of the fields visited, would give 1024.
   for (uint32_t i = 0; i < 2000; i++)
      if (i != 3)
         msg.setField(VID_TAG_PATTERN_LIST_BASE + i, L"t*");
   msg.setField(VID_NUM_ITEMS, static_cast<int32_t>(2));
   // Each item takes two fields, the low half of its 64-bit id first: 10 and 20 make 20 *
   // 4294967296 + 10 = 85899345930. The second pair repeats the first to show that duplicates
   // stay.
   msg.setField(VID_ITEM_LIST, static_cast<uint32_t>(10));
   msg.setField(VID_ITEM_LIST + 1, static_cast<uint32_t>(20));
   msg.setField(VID_ITEM_LIST + 2, static_cast<uint32_t>(10));
   msg.setField(VID_ITEM_LIST + 3, static_cast<uint32_t>(20));
   // Read without its sign, this 16-bit field would give 65535.
   msg.setField(VID_DATA_FORMAT, static_cast<int16_t>(-1));
   // The events flag is set beside the mapping flag to show that ignoring the one leaves the other
   // in force.
   msg.setField(VID_FLAGS, static_cast<uint32_t>(DATA_EXPORT_KEEP_MAPPING | DATA_EXPORT_INCLUDE_EVENTS));
   DataExportRequest request(msg);
   EXPECT_EQ(request.rootObjectId, 5u);
   EXPECT_EQ(request.tagPatterns.size(), 1023) << "the first 1024 fields, the missing one skipped";
   ASSERT_EQ(request.dciList.size(), 2u) << "duplicates kept";
   EXPECT_EQ(request.dciList[0], (uint64_t(20) << 32) | 10);
   EXPECT_EQ(request.tier, -1) << "sign-extended";
   EXPECT_FALSE(request.keepMapping) << "bit 1 alone keeps nothing";
   EXPECT_TRUE(request.includeEvents);

   msg.setField(VID_FLAGS, static_cast<uint32_t>(DATA_EXPORT_ANONYMIZE | DATA_EXPORT_KEEP_MAPPING));
   // The 1999 pattern fields are still in the message; a negative count alone makes the list
   // empty.
   msg.setField(VID_NUM_TAGS, static_cast<int32_t>(-4));
   DataExportRequest anonymised(msg);
   EXPECT_TRUE(anonymised.anonymize && anonymised.keepMapping);
   EXPECT_EQ(anonymised.tagPatterns.size(), 0);

   // A request built without a message starts at tier 1, so the -1 above came from the field.
   DataExportRequest plain;
   EXPECT_EQ(plain.tier, 1);
}

TEST_F(DataExportRegistryTest, TheTaskFindsItsRecordAndTheArchiveAloneIsDeliveredOnce)
{
   auto task = started(42);
   ASSERT_EQ(Finished(task), BackgroundTaskState::COMPLETED) << task->getFailureReason().cstr();
   DataExportInfo info;
   ASSERT_TRUE(GetDataExportInfo(task->getId(), &info));
   EXPECT_EQ(info.userId, 42u);
   EXPECT_EQ(info.metricCount, 2);
   EXPECT_EQ(info.sampleCount, 7);
   // The path is copied out while the record exists, since the lookup fails once the archive has
   // been delivered.
   fs::path archive(info.fileName.cstr());
   ASSERT_TRUE(fs::exists(archive));

   MarkDataExportFileDownloaded(task->getId(), DATA_EXPORT_FILE_ARCHIVE);
   EXPECT_FALSE(GetDataExportInfo(task->getId(), &info));
   EXPECT_FALSE(fs::exists(archive));
   // The export is gone by now, so this mark and the removal after it must both put up with an
   // unknown id.
   MarkDataExportFileDownloaded(task->getId(), DATA_EXPORT_FILE_ARCHIVE);
   RemoveDataExport(task->getId());
}

TEST_F(DataExportRegistryTest, AKeptMappingFileHoldsTheExportUntilBothFilesWereDelivered)
{
   s_writeMapping = true;
   // Either file may be fetched first, so the loop runs once for each order, with a new export
   // each time.
   for (int32_t first : {DATA_EXPORT_FILE_ARCHIVE, DATA_EXPORT_FILE_MAPPING})
   {
      auto task = started(7);
      ASSERT_EQ(Finished(task), BackgroundTaskState::COMPLETED);
      DataExportInfo info;
      ASSERT_TRUE(GetDataExportInfo(task->getId(), &info));
      fs::path mapping(info.mappingFileName.cstr());
      ASSERT_TRUE(fs::exists(mapping));
      MarkDataExportFileDownloaded(task->getId(), first);
      EXPECT_TRUE(GetDataExportInfo(task->getId(), &info)) << "one of two files delivered";
      // A plain count of deliveries would reach two here and remove the export; the registry has
      // to remember which file went out.
      MarkDataExportFileDownloaded(task->getId(), first);
      EXPECT_TRUE(GetDataExportInfo(task->getId(), &info)) << "the same file again";
      MarkDataExportFileDownloaded(task->getId(), (first == DATA_EXPORT_FILE_ARCHIVE) ? DATA_EXPORT_FILE_MAPPING : 2);
      EXPECT_FALSE(GetDataExportInfo(task->getId(), &info));
      EXPECT_FALSE(fs::exists(mapping));
   }
}

TEST_F(DataExportRegistryTest, AFailedRunDeletesItsFilesAndKeepsTheRecordWithoutNames)
{
   s_fail = true;
   // With the mapping written as well, the run leaves two files behind for the registry to delete.
   s_writeMapping = true;
   auto task = started(9);
   ASSERT_EQ(Finished(task), BackgroundTaskState::FAILED);
   EXPECT_EQ(std::wstring(task->getFailureReason().cstr()), L"Cannot write sample data");
   DataExportInfo info;
   // Unlike a delivered export, a failed one stays in the registry until RemoveDataExport is
   // called for it.
   ASSERT_TRUE(GetDataExportInfo(task->getId(), &info));
   EXPECT_TRUE(info.fileName.isEmpty());
   EXPECT_TRUE(info.mappingFileName.isEmpty());
   EXPECT_EQ(info.sampleCount, 7) << "counts as far as computed";
   // SetUp made this folder empty, so the check catches a leftover file under whatever name.
   EXPECT_TRUE(fs::is_empty(s_folder)) << "no part of the archive or the mapping is left";
   RemoveDataExport(task->getId());
   EXPECT_FALSE(GetDataExportInfo(task->getId(), &info));
   EXPECT_FALSE(GetDataExportInfo(UINT64_MAX, &info));
}
