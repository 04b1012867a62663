// The download of a finished data export over a real connection: the
// archive's description, then the archive under the request's id, after
// which the export and its file are gone.
#include "object-session-fixture.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services-export.h>
#include <ovcore-dc-services.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>

#include <ovbgtask.h>
#include <ovdirs.h>

#include <unistd.h>

#include <string>

// A user with read access to one node exports an item's stored values, waits for the background
// task and fetches the archive by the task's id. The task id ties the steps together: it comes
// with the reply that starts the export, and the state query and the download both name it. The
// download is read message by message under a single request id, first the description and then
// the file's chunks. The data folder is the test's own, so an empty export folder at the end shows
// that the archive was deleted.
class DciDataExportDownloadTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      // The test takes its item id from CreateUniqueId, so the id table is set up first.
      ASSERT_TRUE(InitIdTable());
      ClearTables({L"idata"});
      // The process id in the name keeps test programs that run at the same time out of each
      // other's folder.
      folder = "/tmp/ovsession-dci-export-" + std::to_string(getpid());
      ASSERT_EQ(system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()), 0);
      std::wstring data(folder.begin(), folder.end());
      // Set before InitDataExport, as the export folder lies below the data directory.
      SetOrvaneDataDirectory(data.c_str());
      InitDataExport();
   }
   void TearDown() override
   {
      ClearTables({L"idata"});
      SetOrvaneDataDirectory(nullptr);
      system(("rm -rf " + folder).c_str());
      ObjectSessionTest::TearDown();
   }

   std::string folder;
};

TEST_F(DciDataExportDownloadTest, TheOwnerFetchesTheFinishedFileOnceAndTheExportIsReleased)
{
   constexpr int64_t BASE_TIME = 1700000000000;
   auto node = Insert(std::make_shared<Node>(L"exported", Address(L"10.61.0.1"), 0));
   uint32_t itemId = CreateUniqueId(IDG_ITEM);
   ASSERT_TRUE(node->addDCObject(new DCItem(itemId, L"load", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                            DCI_RETENTION_DEFAULT, nullptr, node),
                                 false, false));
   // Stores the values 5 and 6, one second apart at BASE_TIME and BASE_TIME + 1000. Both fall in
   // the 60000 ms asked for below, hence the record count of 2.
   for (int i = 0; i < 2; i++)
      ExecuteSQL((L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + std::to_wstring(itemId) + L"," + std::to_wstring(BASE_TIME + i * 1000) + L",'" + std::to_wstring(i + 5) + L"','')")
                     .c_str());
   uint32_t userId = NewUser(L"dci-exporter");
   // Read access to the node is the only object right the test gives this user.
   node->setUserAccess(userId, OBJECT_ACCESS_READ);
   LoggedInClient &owner = connectAs(userId);

   auto started = owner.request(CMD_EXPORT_DCI_DATA, node->getId(),
                                [&](OVCPMessage &msg)
                                {
                                   msg.setField(VID_TIME_FROM, BASE_TIME);
                                   msg.setField(VID_TIME_TO, BASE_TIME + 60000);
                                   msg.setField(VID_DATA_FORMAT, static_cast<int16_t>(1));
                                   msg.setField(VID_NUM_ITEMS, static_cast<int32_t>(1));
                                   // The list holds a pair of fields for the one item, the node's
                                   // id and then the item's id.
                                   msg.setField(VID_ITEM_LIST, node->getId());
                                   msg.setField(VID_ITEM_LIST + 1, itemId);
                                });
   ASSERT_NE(started, nullptr);
   ASSERT_EQ(started->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint64_t taskId = started->getFieldAsUInt64(VID_TASK_ID);
   // The reply above only says that the export was started; the file can be fetched once the task
   // is COMPLETED. A missing state reply counts as not yet.
   ASSERT_TRUE(WaitUntil(
       [&]
       {
          auto state = owner.request(CMD_GET_BACKGROUND_TASK_STATE, 0, [&](OVCPMessage &msg) { msg.setField(VID_TASK_ID, taskId); });
          return (state != nullptr) && (state->getFieldAsInt16(VID_STATE) == static_cast<int16_t>(BackgroundTaskState::COMPLETED));
       }));

   // The id is kept because several messages answer this one request, and each has to be waited
   // for under it.
   uint32_t requestId = owner.client.newRequestId();
   OVCPMessage fetch(CMD_GET_DCI_DATA_EXPORT_FILE, requestId);
   fetch.setField(VID_TASK_ID, taskId);
   ASSERT_TRUE(owner.client.send(fetch));
   std::unique_ptr<OVCPMessage> description = owner.client.waitForReply(requestId);
   ASSERT_NE(description, nullptr);
   ASSERT_EQ(description->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(description->getFieldAsInt32(VID_NUM_ITEMS), 1);
   EXPECT_EQ(description->getFieldAsInt64(VID_NUM_RECORDS), 2);
   EXPECT_EQ(description->getFieldAsInt64(VID_NUM_EVENTS), 0);
   std::string text;
   // The chunks are joined until one is marked as the end of the file. A chunk that doesn't arrive
   // in time fails the assertion, so the loop can't run on forever.
   for (;;)
   {
      std::unique_ptr<OVCPMessage> chunk = owner.client.waitForReply(requestId);
      ASSERT_NE(chunk, nullptr);
      ASSERT_EQ(chunk->getCode(), CMD_FILE_DATA);
      text.append(reinterpret_cast<const char *>(chunk->getBinaryData()), chunk->getBinaryDataSize());
      if (chunk->isEndOfFile())
         break;
   }
   EXPECT_EQ(text.compare(0, 4, "PK\x03\x04"), 0) << "a ZIP archive";
   // ZIP keeps entry names uncompressed, so the name can be found in the raw bytes.
   EXPECT_NE(text.find("manifest.json"), std::string::npos);
   // The size was announced before the first chunk, so a lost or doubled chunk shows up as a
   // difference here.
   EXPECT_EQ(description->getFieldAsInt64(VID_FILE_SIZE), static_cast<int64_t>(text.size()));

   // The client may have the last chunk before the server has released the export, so the second
   // fetch is repeated until it is refused.
   EXPECT_TRUE(WaitUntil(
       [&] {
          return owner.rcc(CMD_GET_DCI_DATA_EXPORT_FILE, 0, [&](OVCPMessage &msg) { msg.setField(VID_TASK_ID, taskId); }) ==
                 RCC_NO_EXPORT_DATA;
       }))
       << "the export goes once its file was fetched";
   // The -A option lists hidden names too, so a leftover file that starts with a dot would also
   // fail this.
   EXPECT_EQ(system(("test -z \"$(ls -A " + folder + "/export)\"").c_str()), 0) << "and its file with it";
}
