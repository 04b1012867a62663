// Log records into otel_log through the core's OpenTelemetry log queue, in
// both encodings: times, severities, ids written in hexadecimal by OTLP
// JSON, the attribute merge, bodies of every kind, and the partial success
// for unmatched and denied resources.
#include "otlp-fixture.h"

#include <ovcore-comm-queues.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>

#include <wait-until.h>

namespace
{
// Posts a fixed set of log records in both OTLP encodings and reads back the rows they become in
// otel_log. The fixture empties the table, enables storage and starts log processing for each
// test, then stops processing before the base fixture is torn down. Rows are written after the
// reply, so the tests wait for the row count or for empty queues before they judge the table.
// Stored rows are looked up by severity number, which is different for each stored record.
class OtlpLogsTest : public OtlpTest
{
 protected:
   void SetUp() override
   {
      OtlpTest::SetUp();
      ExecuteSQL(L"DELETE FROM otel_log");
      ASSERT_TRUE(ConfigWriteStr(L"OTLP.Logs.EnableStorage", L"1", true));
      StartOtelLogProcessing();
   }
   void TearDown() override
   {
      StopOtelLogProcessing();
      OtlpTest::TearDown();
   }

   static int StoredRows() { return std::stoi(QueryValue(L"SELECT count(*) FROM otel_log")); }
   // The severity number serves as the row's key, so records that are to be stored must keep
   // distinct numbers or the query would match several rows.
   static std::wstring Column(const wchar_t *column, const wchar_t *severityNumber)
   {
      return QueryValue((std::wstring(L"SELECT ") + column + L" FROM otel_log WHERE severity_number=" + severityNumber).c_str());
   }

   // Records of severities 9, 13, 17 and 21; the JSON form writes the ids
   // in upper-case hexadecimal as OTLP JSON senders do.
   static std::string Body(Encoding encoding)
   {
      std::string node = "{\"key\":\"host.name\",\"value\":{\"stringValue\":\"otlp-node\"}}";
      std::string service = "{\"key\":\"service.name\",\"value\":{\"stringValue\":\"billing\"}}";
      // The first resource matches the test node and carries four records; the second names a host
      // that matches none and carries two empty ones.
      std::string json =
          "{\"resourceLogs\":[{\"resource\":{\"attributes\":[" + node + "," + service +
          "]},\"scopeLogs\":[{\"scope\":{\"name\":\"io\"},\"logRecords\":["
          "{\"timeUnixNano\":\"0\",\"observedTimeUnixNano\":\"1767225600001999999\",\"severityNumber\":9,\"severityText\":\"INFO\","
          "\"traceId\":\"0123456789ABCDEF0123456789ABCDEF\",\"spanId\":\"0123456789ABCDEF\",\"flags\":1,"
          "\"body\":{\"stringValue\":\"started\"},\"attributes\":[{\"key\":\"service.name\",\"value\":{\"stringValue\":\"override\"}}]},"
          "{\"timeUnixNano\":\"1767225600500000000\",\"severityNumber\":13,"
          "\"body\":{\"kvlistValue\":{\"values\":[{\"key\":\"b\",\"value\":{\"intValue\":\"2\"}},{\"key\":\"a\",\"value\":{\"boolValue\":true}}]}}},"
          "{\"severityNumber\":17,\"body\":{\"stringValue\":\"\"}},"
          "{\"severityNumber\":21,\"droppedAttributesCount\":3}]}]},"
          "{\"resource\":{\"attributes\":[{\"key\":\"host.name\",\"value\":{\"stringValue\":\"elsewhere\"}}]},"
          "\"scopeLogs\":[{\"logRecords\":[{},{}]}]}]}";
      // Returned as text, so the hexadecimal ids reach the receiver just as written.
      if (encoding == Encoding::Json)
         return json;
      // The same request as protobuf, with the ids as the bytes they spell.
      otlp_collector_logs::ExportLogsServiceRequest request;
      // The protobuf JSON parser reads bytes fields as base64, so the 32 hexadecimal characters of
      // the trace id are accepted but become 24 wrong bytes. Both ids are therefore set again
      // below as 16 and 8 raw bytes.
      EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(json, &request).ok());
      auto record = request.mutable_resource_logs(0)->mutable_scope_logs(0)->mutable_log_records(0);
      record->set_trace_id(std::string("\x01\x23\x45\x67\x89\xab\xcd\xef\x01\x23\x45\x67\x89\xab\xcd\xef", 16));
      record->set_span_id(std::string("\x01\x23\x45\x67\x89\xab\xcd\xef", 8));
      return Encode(request, Encoding::Protobuf);
   }
};
} // namespace

TEST_P(OtlpLogsTest, RecordsReachTheLogTable)
{
   ApiReply reply = Request(pusher, "POST", "/otlp-backend/v1/logs", Body(GetParam()), ContentType(GetParam()));
   ASSERT_EQ(reply.status, 200) << reply.body;
   otlp_collector_logs::ExportLogsServiceResponse response;
   if (GetParam() == Encoding::Json)
      ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(reply.body, &response).ok()) << reply.body;
   else
      ASSERT_TRUE(response.ParseFromString(reply.body));
   EXPECT_EQ(response.partial_success().rejected_log_records(), 2) << "the records of the unmatched resource";
   EXPECT_EQ(response.partial_success().error_message(), "") << "no resource was denied";

   ASSERT_TRUE(WaitUntil([] { return StoredRows() == 4; }, 20000)) << StoredRows();
   // The record's own time is 0, so the observed time stands in for it: 1767225600001999999 ns
   // becomes 1767225600001 ms, cut and not rounded up to 002.
   EXPECT_EQ(Column(L"origin_timestamp", L"9"), L"1767225600001") << "observed time, nanoseconds cut to milliseconds";
   EXPECT_EQ(Column(L"observed_timestamp", L"9"), L"1767225600001");
   EXPECT_EQ(Column(L"trace_id", L"9"), L"0123456789abcdef0123456789abcdef");
   EXPECT_EQ(Column(L"span_id", L"9"), L"0123456789abcdef");
   EXPECT_EQ(Column(L"service_name", L"9"), L"billing") << "from the resource";
   EXPECT_EQ(Column(L"scope_name", L"9"), L"io");
   EXPECT_EQ(Column(L"severity_text", L"9"), L"INFO");
   EXPECT_EQ(Column(L"flags", L"9"), L"1");
   EXPECT_EQ(Column(L"body", L"9"), L"started");
   std::wstring attributes = Column(L"attributes", L"9");
   // The record's attribute wins over the resource's in the merged set, while the service_name
   // column above still takes the resource's "billing".
   EXPECT_NE(attributes.find(L"\"service.name\":\"override\""), std::wstring::npos) << attributes;
   EXPECT_NE(attributes.find(L"\"host.name\":\"otlp-node\""), std::wstring::npos) << attributes;
   EXPECT_EQ(Column(L"origin_timestamp", L"13"), L"1767225600500");
   // The list becomes a JSON object in the order sent, b before a, with the integer written as a
   // number although OTLP JSON carries it as text.
   EXPECT_EQ(Column(L"body", L"13"), L"{\"b\":2,\"a\":true}");
   EXPECT_EQ(Column(L"body", L"17"), L"") << "an empty body is none";
   EXPECT_EQ(Column(L"dropped_attributes_count", L"21"), L"3");
   EXPECT_EQ(Column(L"node_id", L"21"), std::to_wstring(node->getId()));
}

TEST_P(OtlpLogsTest, ACallerWithoutThePushRightGetsAPartialSuccess)
{
   // This user may read the node but lacks the right to push to it, so the node is matched and
   // then denied.
   ApiUser reader = NewUser();
   node->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   ApiReply reply = Request(reader, "POST", "/otlp-backend/v1/logs", Body(GetParam()), ContentType(GetParam()));
   ASSERT_EQ(reply.status, 200) << reply.body;
   otlp_collector_logs::ExportLogsServiceResponse response;
   if (GetParam() == Encoding::Json)
      ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(reply.body, &response).ok()) << reply.body;
   else
      ASSERT_TRUE(response.ParseFromString(reply.body));
   // Four records of the denied node and two of the unmatched resource; the message speaks only of
   // the denial.
   EXPECT_EQ(response.partial_success().rejected_log_records(), 6);
   EXPECT_EQ(response.partial_success().error_message(), "Access denied to one or more matched nodes");
   // Zero rows prove nothing while records may still be queued, so both the processor's and the
   // writer's queues must be empty first.
   EXPECT_TRUE(WaitUntil([] { return GetOtelLogProcessorQueueSize() == 0 && GetOtelLogWriterQueueSize() == 0; }));
   EXPECT_EQ(StoredRows(), 0);
}

INSTANTIATE_TEST_SUITE_P(Encodings, OtlpLogsTest, OTLP_ENCODINGS);
