// What the OpenTelemetry receiver's tests share: the web API server with the
// otlp module started, a node that the rule "host.name is the node name"
// matches, a user who may push to it, OTLP items made for a test, and
// requests built with the module's message classes and sent in either
// encoding.
#pragma once

#include "restapi-server-fixture.h"
#include "otlp-matching.h"
#include "otlp-metrics.h"
#include "otlp-module.h"
#include "opentelemetry/proto/collector/logs/v1/logs_service.pb.h"
#include "opentelemetry/proto/collector/metrics/v1/metrics_service.pb.h"

#include <core-db-environment.h>
#include <lookup-tree.h>

#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services-origins.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects-access-rights.h>
#include <ovsrvflags.h>

#include <google/protobuf/util/json_util.h>

#include <memory>
#include <string>

namespace otlp_metrics = opentelemetry::proto::metrics::v1;
namespace otlp_logs = opentelemetry::proto::logs::v1;
namespace otlp_collector_metrics = opentelemetry::proto::collector::metrics::v1;
namespace otlp_collector_logs = opentelemetry::proto::collector::logs::v1;

// The test parameter. It decides how a request is serialized, which content type it is sent with
// and how the answer is parsed.
enum class Encoding
{
   Protobuf,
   Json
};

// Base of the parameterized suites. The module is started once and kept, while the rule, node and
// user are made anew for each test. A suite that overrides SetUp or TearDown must call the ones
// here as well, and it has to be instantiated with OTLP_ENCODINGS for its tests to run.
class OtlpTest : public RestApiServerTest, public testing::WithParamInterface<Encoding>
{
 protected:
   // 2026-01-01 00:00 UTC in nanoseconds.
   static constexpr uint64_t T0 = 1767225600000000000ULL;
   // Point times are written as T0 plus multiples of this, so the intervals that rates are divided
   // by can be read off the test.
   static constexpr uint64_t SECOND = 1000000000ULL;

   // This runs once for each suite in the program, but the module may be started only once per
   // process, hence the static flag. If the start fails, the assertion returns before the flag is
   // set.
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      static bool started = false;
      if (!started)
         ASSERT_TRUE(InitOtlpModule(&g_serverConfig));
      started = true;
   }

   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ExecuteSQL(L"DELETE FROM otlp_matching_rules");
      ExecuteSQL(L"INSERT INTO otlp_matching_rules (id,sequence_number,otel_attribute,regex_transform,node_property,custom_attr_name) "
                 L"VALUES (1,10,'host.name','',0,'')");
      // The rows were changed directly in the database, so the module has to be told to read them
      // again.
      ReloadMatchingRules();
      // The tests reuse the same times from T0 on, and a point not later than its series' last one
      // gives no rate, so state from an earlier test must not remain.
      ClearCounterStates();
      node = Insert(std::make_shared<Node>(L"otlp-node", Address(L"10.62.0.1"), 0));
      pusher = NewUser();
      node->setUserAccess(pusher.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_PUSH_DATA);
   }
   // The match cache and counter states are emptied before the objects go, so that nothing
   // remembered about this node reaches the next test. The fixture's own reference is dropped
   // before the store is reset.
   void TearDown() override
   {
      ClearMatchCache();
      ClearCounterStates();
      node.reset();
      ResetObjectStore();
   }

   // With the defaults this makes a plain item. With IDM_OTLP and discovery data such as
   // "requests;route" it makes a prototype. Discovery is set up before the item is added, so the
   // node never holds a half-configured one, and the shared pointer returned is the node's own.
   std::shared_ptr<DCObject> AddItem(const wchar_t *name, int method = IDM_NONE, const wchar_t *discoveryData = nullptr)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), name, DCI_ORIGIN_OTLP, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node, L"OTLP item");
      item->setInstanceDiscoveryMethod(method);
      if (discoveryData != nullptr)
         item->setInstanceDiscoveryData(discoveryData);
      EXPECT_TRUE(node->addDCObject(item, false, false));
      return node->getDCObjectById(item->getId(), 0);
   }
   static std::wstring LastValue(const std::shared_ptr<DCObject> &item)
   {
      // Tests look instances up with operator[], which yields a null pointer for a missing key.
      // The marker text makes that a readable mismatch, distinct from the empty text of an item
      // that has no value yet.
      return (item != nullptr) ? static_cast<DCItem &>(*item).getLastValue().cstr() : L"<no item>";
   }
   // The items made from the prototype, by instance key.
   std::map<std::wstring, std::shared_ptr<DCObject>> Instances(uint32_t prototypeId)
   {
      std::map<std::wstring, std::shared_ptr<DCObject>> instances;
      // An instance item carries its prototype's id as its template item id, which is how it is
      // told from the node's other items.
      SharedObjectArray<DCObject> items = node->getDCObjectsByFilter([prototypeId](DCObject *item) { return item->getTemplateItemId() == prototypeId; }, 0);
      for (int i = 0; i < items.size(); i++)
         instances[items.get(i)->getInstanceDiscoveryData().cstr()] = items.getShared(i);
      return instances;
   }

   // A resource of the node (host.name = its name) or of another host.
   static void SetHost(opentelemetry::proto::resource::v1::Resource *resource, const std::string &host)
   {
      auto attribute = resource->add_attributes();
      attribute->set_key("host.name");
      attribute->mutable_value()->set_string_value(host);
   }
   static void AddAttribute(google::protobuf::RepeatedPtrField<otlp_common::KeyValue> *attributes, const std::string &key,
                            const std::string &value)
   {
      auto attribute = attributes->Add();
      attribute->set_key(key);
      attribute->mutable_value()->set_string_value(value);
   }
   // A new metric of a new resource of the host.
   static otlp_metrics::Metric *AddMetric(otlp_collector_metrics::ExportMetricsServiceRequest *request, const std::string &name,
                                          const std::string &host = "otlp-node")
   {
      // Every call adds a resource, so one request can mix hosts, and metrics of the same host are
      // still matched separately.
      auto resourceMetrics = request->add_resource_metrics();
      SetHost(resourceMetrics->mutable_resource(), host);
      auto metric = resourceMetrics->add_scope_metrics()->add_metrics();
      metric->set_name(name);
      return metric;
   }
   static otlp_metrics::NumberDataPoint *AddPoint(google::protobuf::RepeatedPtrField<otlp_metrics::NumberDataPoint> *points, double value,
                                                  uint64_t timeNs)
   {
      auto point = points->Add();
      // The value starts as a double; a caller that wants an integer overwrites it with
      // set_as_int. Start time and attributes are left unset for the caller to add.
      point->set_as_double(value);
      point->set_time_unix_nano(timeNs);
      return point;
   }

   static std::string Encode(const google::protobuf::Message &message, Encoding encoding)
   {
      std::string body;
      if (encoding == Encoding::Json)
         google::protobuf::util::MessageToJsonString(message, &body);
      else
         message.SerializeToString(&body);
      return body;
   }
   static const char *ContentType(Encoding encoding)
   {
      return (encoding == Encoding::Json) ? "application/json" : "application/x-protobuf";
   }
   // The answer parsed in the request's encoding.
   template <typename Response>
   static int Post(const ApiUser &user, const char *path, const google::protobuf::Message &request, Encoding encoding, Response *response)
   {
      // The body is parsed whatever the status is, so an answer that is not a message of the
      // expected type fails the test here. Refusals with a plain error body have to be sent
      // through Request instead.
      ApiReply reply = Request(user, "POST", path, Encode(request, encoding), ContentType(encoding));
      bool parsed = (encoding == Encoding::Json) ? google::protobuf::util::JsonStringToMessage(reply.body, response).ok()
                                                 : response->ParseFromString(reply.body);
      EXPECT_TRUE(parsed) << reply.body;
      return reply.status;
   }
   // Without a response the answer is parsed into a throwaway message, so its form is checked all
   // the same. Without a user the request goes out as the pusher.
   int PostMetrics(const otlp_collector_metrics::ExportMetricsServiceRequest &request, Encoding encoding,
                   otlp_collector_metrics::ExportMetricsServiceResponse *response = nullptr, const ApiUser *user = nullptr)
   {
      otlp_collector_metrics::ExportMetricsServiceResponse ignored;
      return Post((user != nullptr) ? *user : pusher, "/otlp-backend/v1/metrics", request, encoding,
                  (response != nullptr) ? response : &ignored);
   }

   std::shared_ptr<Node> node;
   ApiUser pusher;
};

// A macro, so that the suites in different test programs are instantiated with the same list of
// encodings.
#define OTLP_ENCODINGS testing::Values(Encoding::Protobuf, Encoding::Json)
