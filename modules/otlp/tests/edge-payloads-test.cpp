// Payloads written by the protocol buffers library of Python
// (edge-payloads.py) that no SDK sends: unknown fields at three depths,
// exponential histograms, summaries and metrics without data beside a
// gauge, ids in the forms OTLP JSON senders write, and an empty body.
#include "otlp-fixture.h"

#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>

#include <wait-until.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace
{
// Posts payload files to the OTLP routes and checks the HTTP status, then, for accepted payloads,
// what was stored. Before each test the fixture runs a Python script that writes the files into a
// temporary folder; the tests read them back by name and send them as the pusher user. The
// script's exit status is asserted, so a test body does not run on files that were not written.
class OtlpEdgePayloadTest : public OtlpTest
{
 protected:
   void SetUp() override
   {
      OtlpTest::SetUp();
      folder = TempPath("edge-payloads");
      mkdir(folder.c_str(), 0700);
      std::string command = "PYTHONPATH='" OTLP_PYTHON_MESSAGES "' /usr/bin/python3 '" OTLP_EDGE_PAYLOADS "' '" + folder + "' otlp-node";
      ASSERT_EQ(system(command.c_str()), 0) << command;
   }

   // Binary mode keeps the bytes as the script wrote them. A file that cannot be opened gives an
   // empty string, not an error.
   std::string Payload(const char *name)
   {
      std::ifstream in(folder + "/" + name, std::ios::binary);
      std::ostringstream data;
      data << in.rdbuf();
      return data.str();
   }

   std::string folder;
};
} // namespace

TEST_F(OtlpEdgePayloadTest, UnknownFieldsAreSkipped)
{
   auto gauge = AddItem(L"edge.gauge");
   ApiReply reply = Request(pusher, "POST", "/otlp-backend/v1/metrics", Payload("unknown-fields.bin"), "application/x-protobuf");
   EXPECT_EQ(reply.status, 200);
   EXPECT_EQ(LastValue(gauge), L"3");
}

TEST_F(OtlpEdgePayloadTest, KindsTheReceiverSkipsLeaveTheRestOfTheBatch)
{
   auto exponential = AddItem(L"edge.exp");
   auto summary = AddItem(L"edge.summary");
   auto after = AddItem(L"edge.after");
   ApiReply reply = Request(pusher, "POST", "/otlp-backend/v1/metrics", Payload("skipped-kinds.bin"), "application/x-protobuf");
   EXPECT_EQ(reply.status, 200);
   EXPECT_EQ(LastValue(exponential), L"");
   EXPECT_EQ(LastValue(summary), L"");
   EXPECT_EQ(LastValue(after), L"9");
}

TEST_F(OtlpEdgePayloadTest, IdsInTheFormsJsonSendersWrite)
{
   // Later queries have no WHERE clause, so the table must hold only the row of this request.
   // Storage is switched on before processing starts.
   ExecuteSQL(L"DELETE FROM otel_log");
   ASSERT_TRUE(ConfigWriteStr(L"OTLP.Logs.EnableStorage", L"1", true));
   StartOtelLogProcessing();
   ApiReply reply = Request(pusher, "POST", "/otlp-backend/v1/logs", Payload("hex-ids.json"), "application/json");
   EXPECT_EQ(reply.status, 200) << reply.body;
   // The reply does not wait for the row, so the test polls before it stops processing and reads
   // the ids.
   EXPECT_TRUE(WaitUntil([] { return QueryValue(L"SELECT count(*) FROM otel_log") == L"1"; }, 20000));
   StopOtelLogProcessing();
   EXPECT_EQ(QueryValue(L"SELECT trace_id FROM otel_log"), L"00112233445566778899aabbccddeeff");
   EXPECT_EQ(QueryValue(L"SELECT span_id FROM otel_log"), L"0123456789abcdef") << "base64 of 8 bytes stays those bytes";
}

TEST_F(OtlpEdgePayloadTest, AnEmptyBodyIsRefused)
{
   for (const char *path : {"/otlp-backend/v1/metrics", "/otlp-backend/v1/logs"})
   {
      ApiReply reply = Request(pusher, "POST", path, Payload("empty.bin"), "application/x-protobuf");
      EXPECT_EQ(reply.status, 400) << path;
      EXPECT_EQ(Reason(reply), "Invalid request payload") << path;
   }
}
