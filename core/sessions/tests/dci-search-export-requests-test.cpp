// Item search below an object, and the export of collected data: the
// preview of what a request selects, the start with its checks, the task
// read to its end, the file it wrote, and who may fetch it.
#include "dc-read-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-dc-services-export.h>
#include <ovcore-dc-services.h>
#include <ovcore-nodes-node.h>
#include <ovcore-security-system-rights.h>

#include <ovbgtask.h>
#include <ovdirs.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace
{
constexpr int64_t BASE_TIME = 1700000000000; // ms

std::set<uint32_t> FoundItems(const OVCPMessage &reply)
{
   std::set<uint32_t> ids;
   for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_NUM_ITEMS); i++)
      ids.insert(reply.getFieldAsUInt32(VID_LIST_BASE + i * DCObject::LAST_VALUE_RECORD_SIZE + 1));
   return ids;
}
// Whether the session audited a record of that outcome whose text begins with the given one.
bool Audited(const RecordingClientSession &session, bool success, const std::wstring &text)
{
   for (const RecordedAuditRecord &record : session.audit())
      if ((record.success == success) && (record.text.rfind(text, 0) == 0))
         return true;
   return false;
}
} // namespace

class DciSearchExportTest : public DataReadRequestTest
{
 protected:
   void SetUp() override
   {
      DataReadRequestTest::SetUp();
      ClearTables({L"idata"});
      std::wstring data(folder.begin(), folder.end());
      SetOrvaneDataDirectory(data.c_str());
      InitDataExport();
      container = Insert(std::make_shared<Container>(L"racks"));
      node = Insert(std::make_shared<Node>(L"readable", Address(L"10.60.0.1"), 0));
      hidden = Insert(std::make_shared<Node>(L"hidden", Address(L"10.60.0.2"), 0));
      NetObj::linkObjects(container, node);
      NetObj::linkObjects(container, hidden);
      cpu = AddDescribed(node, L"CPU usage", L"cpu");
      memory = AddDescribed(node, L"Memory free", L"mem");
      temperature = AddDescribed(node, L"CPU temperature", L"");
      hiddenCpu = AddDescribed(hidden, L"CPU load", L"cpu");
      reader = userSession();
      container->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
      node->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
      hidden->setUserAccess(reader->getUserId(), 0);
   }
   void TearDown() override
   {
      ClearTables({L"idata"});
      SetOrvaneDataDirectory(nullptr);
      DataReadRequestTest::TearDown();
   }

   static std::shared_ptr<DCObject> AddDescribed(const std::shared_ptr<DataCollectionTarget> &target, const wchar_t *description,
                                                 const wchar_t *tag)
   {
      std::shared_ptr<DCObject> item = AddItem(target, description);
      item->setDescription(description);
      item->setUserTag(tag);
      return item;
   }

   void storeValues(const std::shared_ptr<DCObject> &item, std::initializer_list<const wchar_t *> values)
   {
      int64_t timestamp = BASE_TIME;
      for (const wchar_t *value : values)
      {
         ExecuteSQL((L"INSERT INTO idata (node_id,item_id,idata_timestamp,idata_value,raw_value) VALUES (" +
                     std::to_wstring(item->getOwnerId()) + L"," + std::to_wstring(item->getId()) + L"," + std::to_wstring(timestamp) +
                     L",'" + value + L"','" + value + L"')")
                        .c_str());
         timestamp += 60000;
      }
   }

   // An export request of the raw tier from before the stored values to an hour ahead.
   static std::function<void(OVCPMessage &)> ExportOf(std::vector<std::pair<uint32_t, uint32_t>> items,
                                                      std::vector<const wchar_t *> tags = {},
                                                      std::function<void(OVCPMessage &)> more = nullptr)
   {
      return [=](OVCPMessage &msg)
      {
         msg.setField(VID_TIME_FROM, BASE_TIME - 1000);
         msg.setField(VID_TIME_TO, Timestamp::now().asMilliseconds() + 3600000);
         msg.setField(VID_DATA_FORMAT, static_cast<int16_t>(1));
         msg.setField(VID_NUM_TAGS, static_cast<int32_t>(tags.size()));
         for (size_t i = 0; i < tags.size(); i++)
            msg.setField(VID_EXPORT_TAGS_BASE + static_cast<uint32_t>(i), tags[i]);
         msg.setField(VID_NUM_ITEMS, static_cast<int32_t>(items.size()));
         for (size_t k = 0; k < items.size(); k++)
         {
            msg.setField(VID_ITEM_LIST + 2 * static_cast<uint32_t>(k), items[k].first);
            msg.setField(VID_ITEM_LIST + 2 * static_cast<uint32_t>(k) + 1, items[k].second);
         }
         if (more)
            more(msg);
      };
   }

   // The task's state once it has finished, or its last state after ten seconds.
   BackgroundTaskState finishedState(RecordingClientSession &s, uint64_t taskId)
   {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int16_t state = 0;
      do
      {
         auto reply = request(s, CMD_GET_BACKGROUND_TASK_STATE, 0, [&](OVCPMessage &msg) { msg.setField(VID_TASK_ID, taskId); });
         EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
         state = reply->getFieldAsInt16(VID_STATE);
         if ((state == static_cast<int16_t>(BackgroundTaskState::COMPLETED)) ||
             (state == static_cast<int16_t>(BackgroundTaskState::FAILED)))
            break;
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } while (std::chrono::steady_clock::now() < deadline);
      return static_cast<BackgroundTaskState>(state);
   }

   static std::string FileText(const String &path)
   {
      std::ifstream file(std::string(path.cstr(), path.cstr() + path.length()));
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
   }

   std::shared_ptr<Container> container;
   std::shared_ptr<Node> node;
   std::shared_ptr<Node> hidden;
   std::shared_ptr<DCObject> cpu;
   std::shared_ptr<DCObject> memory;
   std::shared_ptr<DCObject> temperature;
   std::shared_ptr<DCObject> hiddenCpu;
   std::unique_ptr<RecordingClientSession> reader;
};

TEST_F(DciSearchExportTest, ASearchFindsTheMatchingItemsOfReadableTargetsOnly)
{
   struct Case
   {
      const wchar_t *query; // null: no search text at all
      uint32_t objectId;
      std::set<uint32_t> found;
   };
   const Case cases[] = {
       {L"cpu", container->getId(), {cpu->getId(), temperature->getId()}},
       {L"CPU usage", container->getId(), {cpu->getId()}},
       {L"free", node->getId(), {memory->getId()}},
       {nullptr, container->getId(), {cpu->getId(), memory->getId(), temperature->getId()}},
       {L"disk", container->getId(), {}},
   };
   for (const Case &c : cases)
   {
      auto reply = request(*reader, CMD_FIND_DCI, c.objectId,
                           [&](OVCPMessage &msg)
                           {
                              if (c.query != nullptr)
                                 msg.setField(VID_SEARCH_QUERY, c.query);
                           });
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      EXPECT_EQ(FoundItems(*reply), c.found) << (c.query != nullptr ? c.query : L"(none)");
   }

   auto empty = Insert(std::make_shared<Container>(L"empty"));
   EXPECT_EQ(request(CMD_FIND_DCI, empty->getId())->getFieldAsUInt32(VID_NUM_ITEMS), 0u);
   EXPECT_EQ(request(*reader, CMD_FIND_DCI, hidden->getId())->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(request(*reader, CMD_FIND_DCI, 999999)->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
}

TEST_F(DciSearchExportTest, ThePreviewSelectsTaggedReadableItemsAndCountsTheExplicitOnesItCannotExport)
{
   auto reply = request(
       *reader, CMD_GET_DCI_DATA_EXPORT_METRICS, container->getId(),
       ExportOf({{node->getId(), memory->getId()}, {hidden->getId(), hiddenCpu->getId()}, {node->getId(), 999999}, {999999, cpu->getId()}},
                {L"cp*"}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_NUM_ITEMS), 2u);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_LIST_BASE + 1), cpu->getId()) << "selected by its tag below the root";
   EXPECT_EQ(FieldText(*reply, VID_LIST_BASE + 2), L"readable");
   EXPECT_EQ(FieldText(*reply, VID_LIST_BASE + 3), L"CPU usage");
   EXPECT_EQ(reply->getFieldAsUInt32(VID_LIST_BASE + DataExportMetricInfo::FIELD_COUNT + 1), memory->getId()) << "explicit";
   EXPECT_EQ(reply->getFieldAsInt32(VID_NUM_RECORDS), 3) << "unreadable, unknown item, unknown object";
}

TEST_F(DciSearchExportTest, AnExportRunsToItsEndAndWritesTheSelectedValuesToAPrivateFile)
{
   storeValues(cpu, {L"10", L"20", L"30"});
   storeValues(memory, {L"a,b"});
   storeValues(hiddenCpu, {L"99"});
   auto reply = request(*reader, CMD_EXPORT_DCI_DATA, 0, ExportOf({{node->getId(), cpu->getId()}, {node->getId(), memory->getId()}}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint64_t taskId = reply->getFieldAsUInt64(VID_TASK_ID);
   EXPECT_EQ(finishedState(*reader, taskId), BackgroundTaskState::COMPLETED);
   EXPECT_TRUE(Audited(*reader, true,
                       String::format(L"DCI data export started (task %llu): root object \"\", 2 explicit DCIs, tag patterns \"\", period ",
                                      static_cast<unsigned long long>(taskId))
                           .cstr()));

   DataExportInfo info;
   ASSERT_TRUE(GetDataExportInfo(taskId, &info));
   EXPECT_EQ(info.ownerUserId, reader->getUserId());
   EXPECT_EQ(info.metricCount, 2);
   EXPECT_EQ(info.recordCount, 4);
   std::string o = std::to_string(node->getId()) + ",";
   std::string c = o + std::to_string(cpu->getId()) + ",";
   std::string m = o + std::to_string(memory->getId()) + ",";
   std::string t = std::to_string(BASE_TIME);
   EXPECT_EQ(FileText(info.dataFile), "object id,DCI id,timestamp,value\n" + c + t + ",10\n" + c + std::to_string(BASE_TIME + 60000) +
                                          ",20\n" + c + std::to_string(BASE_TIME + 120000) + ",30\n" + m + t + ",\"a,b\"\n");
   struct stat st;
   std::string path(info.dataFile.cstr(), info.dataFile.cstr() + info.dataFile.length());
   ASSERT_EQ(stat(path.c_str(), &st), 0);
   EXPECT_EQ(st.st_mode & 0777, 0600u);
   EXPECT_EQ(path.rfind(folder + "/export/", 0), 0u) << path;

   MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_DATA);
   EXPECT_FALSE(GetDataExportInfo(taskId, &info)) << "released once its only file was fetched";
   EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST_F(DciSearchExportTest, AnAnonymisedExportNamesMetricsByTheirPlace)
{
   storeValues(cpu, {L"10"});
   auto reply =
       request(*reader, CMD_EXPORT_DCI_DATA, node->getId(),
               ExportOf({}, {L"cpu"}, [](OVCPMessage &msg) { msg.setField(VID_FLAGS, static_cast<uint32_t>(DATA_EXPORT_ANONYMIZE)); }));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint64_t taskId = reply->getFieldAsUInt64(VID_TASK_ID);
   ASSERT_EQ(finishedState(*reader, taskId), BackgroundTaskState::COMPLETED);
   DataExportInfo info;
   ASSERT_TRUE(GetDataExportInfo(taskId, &info));
   EXPECT_EQ(FileText(info.dataFile), "metric,timestamp,value\n1," + std::to_string(BASE_TIME) + ",10\n");
   MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_DATA);
}

TEST_F(DciSearchExportTest, AnExportIsRefusedWithoutTheRightsOrWithABadPeriodTierOrSelector)
{
   int64_t now = Timestamp::now().asMilliseconds();
   auto with = [](std::function<void(OVCPMessage &)> change) { return change; };
   struct Case
   {
      const char *what;
      uint32_t rootId;
      std::function<void(OVCPMessage &)> change;
      uint32_t rcc;
   };
   const Case cases[] = {
       {"unreadable root", hidden->getId(), nullptr, RCC_ACCESS_DENIED},
       {"no root and no items", 0, nullptr, RCC_INVALID_OBJECT_ID},
       {"events without the event log right", node->getId(),
        with([](OVCPMessage &msg) { msg.setField(VID_FLAGS, static_cast<uint32_t>(DATA_EXPORT_INCLUDE_EVENTS)); }), RCC_ACCESS_DENIED},
       {"start after now", node->getId(), with([now](OVCPMessage &msg) { msg.setField(VID_TIME_FROM, now + 60000); }),
        RCC_INVALID_ARGUMENT},
       {"negative start", node->getId(), with([](OVCPMessage &msg) { msg.setField(VID_TIME_FROM, static_cast<int64_t>(-1)); }),
        RCC_INVALID_ARGUMENT},
       {"tier 0", node->getId(), with([](OVCPMessage &msg) { msg.setField(VID_DATA_FORMAT, static_cast<int16_t>(0)); }),
        RCC_INVALID_ARGUMENT},
       {"tier 4", node->getId(), with([](OVCPMessage &msg) { msg.setField(VID_DATA_FORMAT, static_cast<int16_t>(4)); }),
        RCC_INVALID_ARGUMENT},
       {"selector 1", node->getId(), with([](OVCPMessage &msg) { msg.setField(VID_EXPORT_SELECTOR, static_cast<int16_t>(1)); }),
        RCC_INVALID_ARGUMENT},
   };
   for (const Case &c : cases)
   {
      auto reply = request(*reader, CMD_EXPORT_DCI_DATA, c.rootId, ExportOf({}, {}, c.change));
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
   }
   EXPECT_TRUE(Audited(*reader, false, L"Access denied on DCI data export"));
   EXPECT_TRUE(Audited(*reader, false, L"Access denied on event export (no access to event log)"));
}

TEST_F(DciSearchExportTest, OnlyTheUserWhoStartedAnExportMayFetchIt)
{
   auto reply = request(*reader, CMD_EXPORT_DCI_DATA, node->getId(), ExportOf({}));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint64_t taskId = reply->getFieldAsUInt64(VID_TASK_ID);
   ASSERT_EQ(finishedState(*reader, taskId), BackgroundTaskState::COMPLETED);

   auto other = userSession();
   other->setUserForTest(other->getUserId(), SYSTEM_ACCESS_FULL);
   auto fetch = [taskId](int16_t fileType)
   {
      return [=](OVCPMessage &msg)
      {
         msg.setField(VID_TASK_ID, taskId);
         msg.setField(VID_EXPORT_FILE_TYPE, fileType);
      };
   };
   EXPECT_EQ(result(*other, CMD_GET_DCI_DATA_EXPORT_FILE, fetch(DATA_EXPORT_FILE_DATA)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(Audited(*other, false, L"Access denied on downloading DCI data export produced by another user (task "));
   EXPECT_EQ(result(*reader, CMD_GET_DCI_DATA_EXPORT_FILE, fetch(DATA_EXPORT_FILE_EVENTS)), RCC_INCOMPATIBLE_OPERATION)
       << "no event file was written";
   EXPECT_EQ(result(*reader, CMD_GET_DCI_DATA_EXPORT_FILE,
                    [](OVCPMessage &msg) { msg.setField(VID_TASK_ID, static_cast<uint64_t>(UINT64_MAX)); }),
             RCC_NO_EXPORT_DATA);
   MarkDataExportFileDownloaded(taskId, DATA_EXPORT_FILE_DATA);
}
