// The metric catalog as clients read it, through command 530 and the GET
// route, and as its housekeeper ages it on the module's clock, taking the
// counter state of forgotten metrics and deleted items with it.
#include "otlp-fixture.h"
#include "otlp-catalog.h"
#include "otlp-clock.h"

#include <ovcore-classes-container.h>
#include <ovcore-sessions.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <atomic>
#include <memory>

namespace
{
// Tests move this forward and it is not reset between them, so each test that ages something first
// takes its own start value and counts from there.
std::atomic<time_t> s_now{1767225600};
time_t TestClock()
{
   return s_now.load();
}

// A client session of a user that keeps the last message sent to it.
class CapturingSession : public ClientSession
{
 public:
   explicit CapturingSession(uint32_t userId) : m_userId(userId) {}
   uint32_t getUserId() const override { return m_userId; }
   // The message is copied because the reference is only known to be good during the call. A
   // second message replaces the first.
   bool sendMessage(const OVCPMessage &message) override
   {
      m_reply = std::make_unique<OVCPMessage>(message);
      return true;
   }
   // Null until a message has been sent, which is how a command that gets no answer is recognized.
   // The session keeps ownership.
   const OVCPMessage *reply() const { return m_reply.get(); }

 private:
   uint32_t m_userId;
   std::unique_ptr<OVCPMessage> m_reply;
};

class OtlpCatalogTest : public OtlpTest
{
 protected:
   void SetUp() override
   {
      OtlpTest::SetUp();
      SetOtlpClock(TestClock);
   }
   void TearDown() override
   {
      SetOtlpClock(nullptr);
      OtlpTest::TearDown();
   }

   // Only the metric name and the attribute keys matter here. The point's own time is the same in
   // each push, so the catalog's ageing in these tests comes from s_now and not from the data.
   void PushGauge(const char *name, std::initializer_list<const char *> keys)
   {
      otlp_collector_metrics::ExportMetricsServiceRequest request;
      auto point = AddPoint(AddMetric(&request, name)->mutable_gauge()->mutable_data_points(), 1, T0);
      for (const char *key : keys)
         AddAttribute(point->mutable_attributes(), key, "v");
      ASSERT_EQ(PostMetrics(request, Encoding::Protobuf), 200);
   }
   // Runs the command handler directly, without a connection. The result is null if the handler
   // sent nothing, so a caller that dereferences it at once relies on there being a reply.
   std::unique_ptr<OVCPMessage> Command(uint32_t objectId, uint32_t userId, uint16_t code = CMD_GET_OTLP_METRICS, int *result = nullptr)
   {
      OVCPMessage request(code, 77);
      request.setField(VID_OBJECT_ID, objectId);
      CapturingSession session(userId);
      int handled = ProcessOtlpClientCommand(code, &request, &session);
      if (result != nullptr)
         *result = handled;
      // The session and its stored message end with this function, so the caller gets a copy.
      return (session.reply() != nullptr) ? std::make_unique<OVCPMessage>(*session.reply()) : nullptr;
   }
   std::string Metrics(const ApiUser &user, uint32_t objectId, int *status)
   {
      // The status goes out through the pointer, so tests can compare the body and the status
      // separately.
      ApiReply reply = Get(user, "/v1/objects/" + std::to_string(objectId) + "/otlp-metrics");
      *status = reply.status;
      return reply.body;
   }
   static std::string Text(const OVCPMessage &message, uint32_t fieldId)
   {
      char buffer[256];
      return message.getFieldAsUtf8String(fieldId, buffer, sizeof(buffer));
   }
};
} // namespace

TEST_F(OtlpCatalogTest, ClientsReadTheMetricsANodeSent)
{
   // The keys are pushed out of order and expected back sorted. Names are sorted by character
   // code, which puts "Zeta" before "alpha".
   PushGauge("alpha", {"y", "x", "z"});
   PushGauge("Zeta", {});
   otlp_collector_metrics::ExportMetricsServiceRequest histogram;
   auto point = AddMetric(&histogram, "hist")->mutable_histogram()->add_data_points();
   // The point carries only "route". The key "otel.bucket" expected below is added by the module
   // for histograms.
   point->add_bucket_counts(1);
   AddAttribute(point->mutable_attributes(), "route", "/");
   ASSERT_EQ(PostMetrics(histogram, Encoding::Json), 200);

   int status;
   EXPECT_EQ(Metrics(pusher, node->getId(), &status),
             "[{\"name\": \"Zeta\", \"type\": \"gauge\", \"attributeKeys\": []}, "
             "{\"name\": \"alpha\", \"type\": \"gauge\", \"attributeKeys\": [\"x\", \"y\", \"z\"]}, "
             "{\"name\": \"hist\", \"type\": \"histogram\", \"attributeKeys\": [\"otel.bucket\", \"route\"]}]");
   EXPECT_EQ(status, 200);

   std::unique_ptr<OVCPMessage> reply = Command(node->getId(), pusher.id);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getCode(), CMD_REQUEST_COMPLETED);
   // The reply must carry the id that Command gave the request, since a client pairs the two by
   // it.
   EXPECT_EQ(reply->getId(), 77u);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(ReadListCount(*reply, VID_NUM_ELEMENTS), 3);
   // Each metric takes three fields, name, type and number of keys, followed by one field per key.
   // Zeta has no keys and fills base to base + 2. Alpha starts at base + 3 and has its three keys
   // at base + 6 to base + 8, so hist starts at base + 9. A reader must therefore walk the list
   // and cannot compute a metric's position from its index.
   uint32_t base = OTLP_METRICS_BASE_FIELD_ID;
   EXPECT_EQ(Text(*reply, base), "Zeta");
   EXPECT_EQ(reply->getFieldAsUInt16(base + 1), 0);
   EXPECT_EQ(reply->getFieldAsUInt32(base + 2), 0u);
   EXPECT_EQ(Text(*reply, base + 3), "alpha") << "the next metric follows the last key of the one before";
   EXPECT_EQ(reply->getFieldAsUInt32(base + 5), 3u);
   EXPECT_EQ(Text(*reply, base + 8), "z");
   EXPECT_EQ(Text(*reply, base + 9), "hist");
   // Type 2 stands for the histogram here, as 0 did for the gauge above.
   EXPECT_EQ(reply->getFieldAsUInt16(base + 10), 2);
}

TEST_F(OtlpCatalogTest, RefusalsOfBothReaders)
{
   ApiUser stranger = NewUser();
   auto box = Insert(std::make_shared<Container>(L"box"));
   auto quiet = Insert(std::make_shared<Node>(L"quiet", Address(L"10.62.0.9"), 0));
   // With read access granted, the empty lists below come from a node that sent no metrics and not
   // from a refusal.
   quiet->setUserAccess(pusher.id, OBJECT_ACCESS_READ);

   int status;
   Metrics(stranger, node->getId(), &status);
   EXPECT_EQ(status, 403);
   // An id of 0 is a malformed request (400), unlike an existing object of the wrong class (404).
   Metrics(pusher, 0, &status);
   EXPECT_EQ(status, 400);
   Metrics(pusher, box->getId(), &status);
   EXPECT_EQ(status, 404) << "not a node";
   EXPECT_EQ(Metrics(pusher, quiet->getId(), &status), "[]");
   EXPECT_EQ(status, 200);

   EXPECT_EQ(Command(node->getId(), stranger.id)->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(Command(box->getId(), pusher.id)->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_INVALID_OBJECT_ID));
   std::unique_ptr<OVCPMessage> empty = Command(quiet->getId(), pusher.id);
   EXPECT_EQ(empty->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(ReadListCount(*empty, VID_NUM_ELEMENTS), 0);
   int handled = 0;
   // The handler must neither answer nor claim this command: no message is sent and the result is
   // -1.
   EXPECT_EQ(Command(node->getId(), pusher.id, CMD_GET_OBJECTS, &handled), nullptr);
   EXPECT_EQ(handled, -1) << "other commands are left to other handlers";
}

TEST_F(OtlpCatalogTest, TheHousekeeperForgetsKeysThenMetricsThenNodes)
{
   // The item is what gives the pushed counter a state to keep. The gauge "m" below has no item.
   auto counter = AddItem(L"ticks");
   otlp_collector_metrics::ExportMetricsServiceRequest request;
   auto sum = AddMetric(&request, "ticks")->mutable_sum();
   sum->set_is_monotonic(true);
   AddPoint(sum->mutable_data_points(), 1, T0);
   ASSERT_EQ(PostMetrics(request, Encoding::Protobuf), 200);
   ASSERT_EQ(GetCounterStateCount(), 1u);

   time_t start = s_now;
   PushGauge("m", {"a"});
   s_now = start + 100;
   PushGauge("m", {"b"});
   // Retention is 86400 s. Key "a" and the metric "ticks" were last seen at start and are 86450 s
   // old, so they go. Key "b" and the metric "m" were seen at start + 100 and are 86350 s old, so
   // they stay.
   s_now = start + 86400 + 50;
   EvictStaleCatalogEntries();
   int status;
   EXPECT_EQ(Metrics(pusher, node->getId(), &status), "[{\"name\": \"m\", \"type\": \"gauge\", \"attributeKeys\": [\"b\"]}]")
       << "the key not seen within the retention goes, the metric stays";
   EXPECT_EQ(GetCounterStateCount(), 0u) << "the counter's metric was forgotten";

   // One second past the retention for "m", last seen at start + 100: its age is now 86401 s.
   s_now = start + 86400 + 101;
   EvictStaleCatalogEntries();
   EXPECT_EQ(Metrics(pusher, node->getId(), &status), "[]");

   // The same request is sent again, which puts the metric back in the catalog and creates a new
   // counter state.
   ASSERT_EQ(PostMetrics(request, Encoding::Protobuf), 200);
   ASSERT_EQ(GetCounterStateCount(), 1u);
   ASSERT_TRUE(node->deleteDCObject(counter->getId(), true, 0));
   // The clock has not moved since the push, so the metric is fresh and only the deleted item can
   // be the reason for the state to go.
   EvictStaleCatalogEntries();
   EXPECT_EQ(GetCounterStateCount(), 0u) << "the counter's item was deleted";
}

TEST_F(OtlpCatalogTest, ACounterSeriesSilentForTheRetentionIsForgotten)
{
   AddItem(L"flows");
   // The "link" value tells the series apart: pushes with "a" and "b" belong to one metric but
   // keep separate counter states.
   auto push = [this](const char *link, double value, uint64_t t)
   {
      otlp_collector_metrics::ExportMetricsServiceRequest request;
      auto sum = AddMetric(&request, "flows")->mutable_sum();
      sum->set_is_monotonic(true);
      AddAttribute(AddPoint(sum->mutable_data_points(), value, t)->mutable_attributes(), "link", link);
      ASSERT_EQ(PostMetrics(request, Encoding::Protobuf), 200);
   };
   time_t start = s_now;
   push("a", 1, T0);
   push("b", 1, T0);
   s_now = start + 86400;
   // Only "a" is renewed, and with it the metric itself. A second later "b" is 86401 s old and
   // past the retention, while "a" is 1 s old.
   push("a", 2, T0 + SECOND);
   s_now = start + 86401;
   EvictStaleCatalogEntries();
   EXPECT_EQ(GetCounterStateCount(), 1u) << "the metric stays in the catalog, its silent series goes";
}
