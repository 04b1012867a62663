// The OpenTelemetry SDK of the npm registry as the peer (sdk-peer/push.js),
// in both encodings: a gauge, the two series of one counter, a counter
// reset, a delta sum, histogram buckets and a log record, each checked
// where it lands, and the catalog of what the SDK sent.
#include "otlp-fixture.h"

#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>

#include <wait-until.h>

#include <cstdlib>
#include <sys/wait.h>

namespace
{
// Adds the log pipeline to the fixture and runs the SDK as a separate Node.js process, so the
// requests are built by the SDK's own serializers and not by the module's message classes.
class OtlpSdkPeerTest : public OtlpTest
{
 protected:
   // The base comes first, as it prepares the database and the node. The log table is emptied
   // because the test waits for exactly one row, and storage is switched on before log processing
   // starts.
   void SetUp() override
   {
      OtlpTest::SetUp();
      ExecuteSQL(L"DELETE FROM otel_log");
      ASSERT_TRUE(ConfigWriteStr(L"OTLP.Logs.EnableStorage", L"1", true));
      StartOtelLogProcessing();
   }
   // Log processing is stopped before the base drops the node and resets the object store under
   // it.
   void TearDown() override
   {
      StopOtelLogProcessing();
      OtlpTest::TearDown();
   }

   // The peer's exit code.
   int RunPeer(Encoding encoding)
   {
      std::string command = "cd '" OTLP_SDK_PEER_DIR "' && node push.js http://127.0.0.1:" + std::to_string(GetRestAPIPort()) + " " +
                            pusher.token + " " + ((encoding == Encoding::Json) ? "json" : "proto") + " otlp-node";
      // The call returns only when the peer has ended. A peer killed by a signal, or a shell that
      // could not be started, gives -1 and so never the 0 that the test asks for.
      int status = system(command.c_str());
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   }
   // Text that is no number, such as an empty value or the marker for a missing item, becomes 0
   // and fails the checks for a positive rate.
   static double Number(const std::shared_ptr<DCObject> &item) { return wcstod(LastValue(item).c_str(), nullptr); }
};
} // namespace

TEST_P(OtlpSdkPeerTest, WhatTheSdkSendsLandsInItemsAndTheLog)
{
   auto temperature = AddItem(L"sdk.temperature");
   auto restarts = AddItem(L"sdk.restarts");
   auto jobs = AddItem(L"sdk.jobs");
   auto requests = AddItem(L"sdk.requests", IDM_OTLP, L"sdk.requests;route");
   auto latency = AddItem(L"sdk.latency", IDM_OTLP, L"sdk.latency;otel.bucket");

   ASSERT_EQ(RunPeer(GetParam()), 0);

   EXPECT_EQ(LastValue(temperature), L"21.5");
   auto series = Instances(requests->getId());
   ASSERT_EQ(series.size(), 2u);
   double a = Number(series[L"sdk.requests:/a"]), b = Number(series[L"sdk.requests:/b"]);
   ASSERT_GT(a, 0);
   // The peer runs in real time, so the rates themselves vary from run to run. Their ratio does
   // not, as the interval cancels out.
   EXPECT_NEAR(b / a, 2.5, 1e-6) << "each series' rate is its own increase over the same time";
   EXPECT_GT(Number(restarts), 0) << "a counter that went down was reset";
   EXPECT_GT(Number(jobs), 0);
   // An increase of 30 over 1.1 s or more is at most about 27.3 per second.
   EXPECT_LE(Number(jobs), 30 / 1.1) << "a delta over at least 1.1 s";

   std::map<std::wstring, std::wstring> buckets;
   for (const auto &instance : Instances(latency->getId()))
      buckets[instance.first] = LastValue(instance.second);
   // With min 0.3, max 3 and sum 4, the third value is 0.7, so one value falls into each bucket.
   std::map<std::wstring, std::wstring> expected{{L"sdk.latency:le0.5", L"1"}, {L"sdk.latency:le1", L"1"}, {L"sdk.latency:inf", L"1"},
                                                 {L"sdk.latency:count", L"3"},  {L"sdk.latency:sum", L"4"}, {L"sdk.latency:min", L"0.3"},
                                                 {L"sdk.latency:max", L"3"}};
   EXPECT_EQ(buckets, expected);

   // Log records are stored in the background, so the row may come after the peer has ended. The
   // columns are read only once it is there.
   ASSERT_TRUE(WaitUntil([] { return QueryValue(L"SELECT count(*) FROM otel_log") == L"1"; }, 20000));
   EXPECT_EQ(QueryValue(L"SELECT body FROM otel_log"), L"disk full");
   EXPECT_EQ(QueryValue(L"SELECT service_name FROM otel_log"), L"sdk-peer");
   EXPECT_EQ(QueryValue(L"SELECT severity_number FROM otel_log"), L"17");
   EXPECT_EQ(QueryValue(L"SELECT scope_name FROM otel_log"), L"sdk-peer.logs");

   ApiReply catalog = Get(pusher, "/v1/objects/" + std::to_string(node->getId()) + "/otlp-metrics");
   // Both routes belong to one catalog entry, which lists the attribute's key and not its values.
   EXPECT_NE(catalog.body.find("{\"name\": \"sdk.requests\", \"type\": \"sum\", \"attributeKeys\": [\"route\"]}"), std::string::npos)
       << catalog.body;
}

INSTANTIATE_TEST_SUITE_P(Encodings, OtlpSdkPeerTest, OTLP_ENCODINGS);
