// Export of collected data through the web API: requests checked before a
// task starts, a node's samples exported to a ZIP archive that unzip reads
// and an anonymised export's mapping file, both downloaded only by the user
// who started the export.
#include "audited-api-fixture.h"

#include "core-db-environment.h"
#include "wait-until.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-security-system-rights.h>

#include <ovdirs.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace
{
// Starts exports over HTTP, polls each until it has finished and checks its status, files and
// audit record. The suite owns a temporary data directory, and every test gets a new node with one
// item and three samples, beginning at this time, plus a user who may read that node. Request
// builds the body for that item and ExportCompleted runs the export to its end, so the tests deal
// with finished tasks. Delivering both files removes an export, so the order of requests within a
// test matters.
constexpr int64_t BASE_TIME = 1700000000; // seconds

// The folder lasts for the whole suite, while node, item and owner are made anew for each test.
class DataExportApiTest : public AuditedApiTest
{
 protected:
   static void SetUpTestSuite()
   {
      AuditedApiTest::SetUpTestSuite();
      // The process id keeps test processes that run at the same time out of each other's folder.
      // The command below first removes what an earlier process with the same id may have left.
      folder = std::string(testing::TempDir()) + "restapi-export-" + std::to_string(getpid());
      ASSERT_EQ(system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
      // Widens the path one char at a time, which is right for an ASCII path.
      std::wstring data(folder.begin(), folder.end());
      SetOrvaneDataDirectory(data.c_str());
      InitDataExport();
   }
   // Undoes the setup in reverse: the data directory setting is dropped before the folder is
   // deleted, and the base suite ends last.
   static void TearDownTestSuite()
   {
      SetOrvaneDataDirectory(nullptr);
      system(("rm -rf '" + folder + "'").c_str());
      AuditedApiTest::TearDownTestSuite();
   }

   void SetUp() override
   {
      // The samples below go into the one table every node shares.
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ClearTables({L"idata"});
      node = std::make_shared<Node>(L"exported", InetAddress::parse("10.61.0.1"), 0);
      NetObjInsert(node, true, false);
      itemId = CreateUniqueId(IDG_ITEM);
      ASSERT_TRUE(node->addDCObject(new DCItem(itemId, L"load", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                               DCI_RETENTION_DEFAULT, nullptr, node),
                                    false, false));
      // Timestamps are stored in milliseconds: the samples lie at 1700000000000, 1700000001000 and
      // 1700000002000, with the values 5, 6 and 7.
      for (int i = 0; i < 3; i++)
         ExecuteSQL((L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + std::to_wstring(itemId) + L"," + std::to_wstring((BASE_TIME + i) * 1000) + L",'" + std::to_wstring(i + 5) + L"','')")
                        .c_str());
      // The owner has no system right at all. Read access to the node is enough to export its
      // data.
      owner = NewUser(0);
      node->setUserAccess(owner.id, OBJECT_ACCESS_READ);
   }

   // Builds a body and sends nothing; within this fixture the name hides any inherited Request.
   // The extra text is pasted in after timeTo, so it must begin with a comma. The default period
   // of 60 seconds covers all three samples.
   std::string Request(const char *extra = "", int64_t timeTo = BASE_TIME + 60) const
   {
      return "{\"rootObjectId\":" + std::to_string(node->getId()) + ",\"dciList\":[{\"ownerId\":" + std::to_string(node->getId()) +
             ",\"dciId\":" + std::to_string(itemId) + "}],\"timeFrom\":" + std::to_string(BASE_TIME) +
             ",\"timeTo\":" + std::to_string(timeTo) + extra + "}";
   }

   // The task id of a started export, once its state is "completed".
   uint64_t ExportCompleted(const std::string &request)
   {
      // EXPECT is used because ASSERT needs a function that returns void. The wait also ends on
      // "failed", so that a broken export doesn't run into the time limit; callers have to check
      // the state themselves.
      ApiReply started = Post(owner, "/v1/data-export", request);
      EXPECT_EQ(started.status, 201) << started.body;
      uint64_t taskId = json_integer_value(json_object_get(started.json.get(), "taskId"));
      std::string path = "/v1/data-export/" + std::to_string(taskId);
      EXPECT_TRUE(WaitUntil(
          [&]
          {
             ApiReply status = Get(owner, path);
             const char *state = json_string_value(json_object_get(status.json.get(), "state"));
             return (state != nullptr) && (std::string(state) == "completed" || std::string(state) == "failed");
          },
          30000));
      return taskId;
   }

   // Returns the text between "name: " and the carriage return. For Content-Type the value starts
   // 14 characters after the match, 12 for the name and 2 for the separator. The search is
   // case-sensitive, so the name must be spelled as the server sends it. A header that isn't there
   // gives an empty text.
   static std::string Header(const ApiReply &reply, const std::string &name)
   {
      size_t at = reply.headers.find(name + ": ");
      if (at == std::string::npos)
         return "";
      size_t start = at + name.size() + 2;
      return reply.headers.substr(start, reply.headers.find('\r', start) - start);
   }

   static std::string folder;
   std::shared_ptr<Node> node;
   uint32_t itemId = 0;
   ApiUser owner;
};

std::string DataExportApiTest::folder;

TEST_F(DataExportApiTest, ArchiveAndMappingAreDownloadedByTheOwnerOnly)
{
   // A mapping file needs both options: the next test asks for keepMapping without anonymize and
   // gets none.
   uint64_t taskId = ExportCompleted(Request(R"(,"anonymize":true,"keepMapping":true)"));
   std::string path = "/v1/data-export/" + std::to_string(taskId);

   ApiReply status = Get(owner, path);
   ASSERT_EQ(status.status, 200);
   EXPECT_STREQ(json_string_value(json_object_get(status.json.get(), "state")), "completed") << status.body;
   EXPECT_EQ(json_integer_value(json_object_get(status.json.get(), "metricCount")), 1);
   EXPECT_EQ(json_integer_value(json_object_get(status.json.get(), "sampleCount")), 3);
   EXPECT_TRUE(json_is_true(json_object_get(status.json.get(), "mappingAvailable")));
   EXPECT_TRUE(json_is_null(json_object_get(status.json.get(), "failureReason")));
   json_int_t archiveSize = json_integer_value(json_object_get(status.json.get(), "archiveSize"));
   EXPECT_GT(archiveSize, 0);

   // An administrator who did not start the export is refused as well.
   ApiUser other = NewUser(UINT64_MAX);
   EXPECT_EQ(Get(other, path).status, 403);
   EXPECT_EQ(Get(other, path + "/file").status, 403);

   // The refused downloads above must not count as deliveries, or the owner would find the files
   // already gone. Without a type parameter the archive is sent.
   ApiReply archive = Get(owner, path + "/file");
   ASSERT_EQ(archive.status, 200);
   EXPECT_EQ(Header(archive, "Content-Type"), "application/zip");
   EXPECT_EQ(Header(archive, "Content-Disposition"), "attachment; filename=\"orvane-export-" + std::to_string(taskId) + ".zip\"");
   // The body may contain zero bytes, so its full length is compared with the size the status
   // gave.
   EXPECT_EQ(static_cast<json_int_t>(archive.body.size()), archiveSize);
   std::string zipFile = folder + "/downloaded.zip";
   FILE *f = fopen(zipFile.c_str(), "wb");
   ASSERT_NE(f, nullptr);
   fwrite(archive.body.data(), 1, archive.body.size(), f);
   fclose(f);
   // Tests the entries of the archive against their checksums without unpacking them; the unzip
   // program must be installed.
   EXPECT_EQ(system(("unzip -tq '" + zipFile + "' >/dev/null").c_str()), 0);

   // The type is in capitals here and in lower case in the next test, as its case doesn't matter.
   ApiReply mapping = Get(owner, path + "/file?type=MAPPING");
   ASSERT_EQ(mapping.status, 200);
   EXPECT_EQ(Header(mapping, "Content-Type"), "text/csv; charset=utf-8");
   EXPECT_EQ(Header(mapping, "Content-Disposition"), "attachment; filename=\"orvane-export-" + std::to_string(taskId) + "-mapping.csv\"");
   // The mapping leads back to the real names, so the node's own name has to appear in it.
   EXPECT_NE(mapping.body.find("exported"), std::string::npos) << mapping.body;

   // Both files delivered: the export and its files are gone.
   EXPECT_EQ(Get(owner, path).status, 404);
}

TEST_F(DataExportApiTest, ExportWithoutMappingHasNoMappingFile)
{
   uint64_t taskId = ExportCompleted(Request(R"(,"keepMapping":true)"));
   std::string path = "/v1/data-export/" + std::to_string(taskId);
   EXPECT_TRUE(json_is_false(json_object_get(Get(owner, path).json.get(), "mappingAvailable")));
   EXPECT_EQ(Get(owner, path + "/file?type=mapping").status, 404);
   // The refused mapping request leaves the archive available.
   EXPECT_EQ(Get(owner, path + "/file").status, 200);
}

TEST_F(DataExportApiTest, StartIsAuditedWithTheRequestAsRead)
{
   // Read before the export starts, so that its record falls after the mark.
   int32_t mark = GetLastAuditRecordId();
   int64_t before = time(nullptr);
   // The loosely typed options show how the body is read: "Daily" becomes tier 3, the string
   // "TRUE" counts as true, the number 7 is dropped from the patterns, leaving "a* b", and 0 means
   // no events. Had 0 been read as true, this owner, who lacks the event log right, would have
   // been refused.
   uint64_t taskId =
       ExportCompleted(Request(R"(,"tier":"Daily","anonymize":"TRUE","tagPatterns":["a*",7,"b"],"includeEvents":0)", before + 3600));
   int64_t after = time(nullptr);

   std::vector<AuditRow> started;
   for (const AuditRow &row : ReadAuditRowsAfter(mark))
   {
      // Other actions may write records after the mark as well, so just those that begin with this
      // text are counted.
      if (row.message.find(L"DCI data export started") == 0)
         started.push_back(row);
   }
   ASSERT_EQ(started.size(), 1u);
   EXPECT_EQ(started[0].subsystem, L"OBJECTS");
   EXPECT_TRUE(started[0].success);
   EXPECT_EQ(started[0].objectId, node->getId());
   // The end in the future is cut to the current second, up to its last millisecond.
   bool matched = false;
   // The server takes its own current second, which lies somewhere between the two readings, so
   // each candidate is tried. With readings of 1700000500 and 1700000502 the end may be
   // 1700000500999, 1700000501999 or 1700000502999.
   for (int64_t end = before; end <= after; end++)
   {
      std::string expected = "DCI data export started (task " + std::to_string(taskId) +
                             "): root object \"exported\", 1 explicit DCIs, tag patterns \"a* b\", period " +
                             FormatISO8601TimestampMs(BASE_TIME * 1000) + " - " + FormatISO8601TimestampMs(end * 1000 + 999) +
                             ", tier 3, anonymized";
      matched |= (started[0].message == std::wstring(expected.begin(), expected.end()));
   }
   EXPECT_TRUE(matched) << std::string(started[0].message.begin(), started[0].message.end());
}

TEST_F(DataExportApiTest, FailedExportGivesItsReasonAndNoFile)
{
   // A plain file where the export folder should be: no archive can be written.
   std::string blocked = folder + "/blocked";
   FILE *f = fopen(blocked.c_str(), "w");
   ASSERT_NE(f, nullptr);
   fclose(f);
   std::wstring blockedFolder(blocked.begin(), blocked.end());
   SetOrvaneDataDirectory(blockedFolder.c_str());
   // Returns once the task has ended, so the good folder is set again only when the export can no
   // longer write to it. Later tests need that folder.
   uint64_t taskId = ExportCompleted(Request());
   std::wstring data(folder.begin(), folder.end());
   SetOrvaneDataDirectory(data.c_str());

   std::string path = "/v1/data-export/" + std::to_string(taskId);
   ApiReply status = Get(owner, path);
   ASSERT_EQ(status.status, 200);
   EXPECT_STREQ(json_string_value(json_object_get(status.json.get(), "state")), "failed");
   EXPECT_TRUE(json_is_string(json_object_get(status.json.get(), "failureReason"))) << status.body;
   // A failed export has no archiveSize member at all, whereas a completed one still carries
   // failureReason, as null.
   EXPECT_EQ(json_object_get(status.json.get(), "archiveSize"), nullptr);
   ApiReply download = Get(owner, path + "/file");
   // The task is still known, so the answer is 409 and not the 404 of an export that is gone.
   EXPECT_EQ(download.status, 409);
   EXPECT_EQ(Reason(download), "Export is not completed");
}

TEST_F(DataExportApiTest, RequestsAreCheckedBeforeAnyTaskStarts)
{
   // Despite the name this is an hour ahead. As start and end alike it gives an invalid period,
   // because an end in the future is cut back to the present and then lies before the start.
   std::string now = std::to_string(time(nullptr) + 3600);
   struct
   {
      // A string and not a pointer, since several bodies are put together at run time from the
      // node and item of this test.
      std::string body;
      int status;
      const char *reason;
   } cases[] = {
      {"", 400, "Invalid request document"},
      {R"({"rootObjectId":1,"tagPatterns":["*"]})", 400, "Invalid time period"},
      {"{\"timeFrom\":" + now + ",\"timeTo\":" + now + ",\"dciList\":[{\"ownerId\":1,\"dciId\":1}]}", 400, "Invalid time period"},
      {Request(R"(,"tier":"minute")"), 400, "Invalid tier"},
      {Request(R"(,"format":"json")"), 400, "Unsupported format"},
      {R"({"rootObjectId":999999,"tagPatterns":["*"],"timeFrom":1700000000,"timeTo":1700000060})", 404, "Invalid root object ID"},
      {"{\"rootObjectId\":" + std::to_string(node->getId()) + ",\"timeFrom\":1700000000,\"timeTo\":1700000060}", 400,
       "Tag patterns or DCI list required"},
   };
   for (const auto &c : cases)
   {
      ApiReply reply = Post(owner, "/v1/data-export", c.body);
      EXPECT_EQ(reply.status, c.status) << c.body << ": " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
   }

   // No read right on the root, or events without the event log right.
   EXPECT_EQ(Post(NewUser(0), "/v1/data-export", Request()).status, 403);
   // The same request without events is accepted for this owner in the tests above, so the refusal
   // comes from includeEvents alone.
   EXPECT_EQ(Post(owner, "/v1/data-export", Request(R"(,"includeEvents":true)")).status, 403);

   // The preview of a future end and a tier given in capitals.
   ApiReply preview = Post(owner, "/v1/data-export/metrics", Request(R"(,"tier":"Daily")", time(nullptr) + 3600));
   ASSERT_EQ(preview.status, 200) << preview.body;
   // The single item of the request is readable by the owner, so it is listed and nothing is
   // skipped.
   EXPECT_EQ(json_array_size(json_object_get(preview.json.get(), "metrics")), 1u);
   EXPECT_EQ(json_integer_value(json_object_get(preview.json.get(), "skippedCount")), 0);
}
} // namespace
