// What the tests of the forwarder and the metric export share: the fake
// collector (peers/fake-collector.py) on 127.0.0.1, in plain HTTP or in TLS
// with a certificate of a local authority no system trusts, the requests it
// decoded read back as the module's own messages, and the module's clock
// held by the test, which counts how often the flush threads read it.
#pragma once

#include "pdsd-test-support.h"
#include "wait-until.h"

#include "opentelemetry/proto/collector/logs/v1/logs_service.pb.h"
#include "opentelemetry/proto/collector/metrics/v1/metrics_service.pb.h"

#include <ovthread.h>

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace otlp_common = opentelemetry::proto::common::v1;
namespace otlp_logs = opentelemetry::proto::logs::v1;
namespace otlp_metrics = opentelemetry::proto::metrics::v1;
using LogsRequest = opentelemetry::proto::collector::logs::v1::ExportLogsServiceRequest;
using MetricsRequest = opentelemetry::proto::collector::metrics::v1::ExportMetricsServiceRequest;

// A key and certificate for 127.0.0.1 signed by a new local authority, in
// a folder of their own that goes with the object.
class LocalCertificate
{
 public:
   LocalCertificate()
   {
      char folder[] = "/tmp/otlp-tls-XXXXXX";
      EXPECT_NE(mkdtemp(folder), nullptr);
      m_folder = folder;
      std::string f = "'" + m_folder + "/";
      std::string commands =
          "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=otlp-test-ca -keyout " + f + "ca.key' -out " + f + "ca.pem' && " +
          "openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + f + "server.key' -out " + f + "server.csr' && " +
          "printf 'subjectAltName=IP:127.0.0.1\\n' > " + f + "ext' && " + "openssl x509 -req -days 2 -in " + f + "server.csr' -CA " + f +
          "ca.pem' -CAkey " + f + "ca.key' -CAcreateserial -extfile " + f + "ext' -out " + f + "server.pem'";
      EXPECT_EQ(system(("(" + commands + ") >/dev/null 2>&1").c_str()), 0);
   }
   ~LocalCertificate() { system(("rm -rf '" + m_folder + "'").c_str()); }
   std::string certificate() const { return m_folder + "/server.pem"; }
   std::string key() const { return m_folder + "/server.key"; }

 private:
   std::string m_folder;
};

class FakeCollector : public HttpPeer
{
 public:
   FakeCollector() : HttpPeer(OTLP_FAKE_COLLECTOR, {OTLP_PYTHON_MESSAGES}) {}
   // The OTLP routes in TLS; the control routes stay in plain HTTP.
   explicit FakeCollector(const LocalCertificate &tls)
       : HttpPeer(OTLP_FAKE_COLLECTOR, {OTLP_PYTHON_MESSAGES, tls.certificate(), tls.key()}), m_scheme("https"),
         m_otlpPort(HttpRequest(url() + "/__tls-port", "", {}))
   {
   }

   std::string endpoint(const char *path) const
   {
      return m_scheme + "://127.0.0.1:" + (m_otlpPort.empty() ? std::to_string(port()) : m_otlpPort) + path;
   }

   // The next 2xx answers report that many points rejected.
   void rejectPoints(int count, const char *message)
   {
      long status = 0;
      HttpRequest(url() + "/__script",
                  "{\"rejected\":" + std::to_string(count) + ",\"message\":\"" + message + "\"}", {}, &status);
      EXPECT_EQ(status, 204);
   }

   // The requests decoded, once there are at least count of them.
   template <typename Request> std::vector<Request> waitForRequests(size_t count)
   {
      std::vector<RecordedRequest> recorded;
      EXPECT_TRUE(WaitUntil([&]() { return (recorded = records()).size() >= count; }, 20000)) << recorded.size() << " requests";
      std::vector<Request> requests;
      for (const RecordedRequest &record : recorded)
      {
         Request request;
         EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(record.body, &request).ok()) << record.body;
         requests.push_back(request);
      }
      return requests;
   }

 private:
   std::string m_scheme = "http";
   std::string m_otlpPort;
};

// The module's clock as the test sets it; every read is counted, so a test
// knows when a flush thread has looked at the time it set.
class HeldClock
{
 public:
   HeldClock();
   ~HeldClock();
   // Once the flush threads wait, so that they count from the time before.
   void advance(time_t seconds)
   {
      waitForReads();
      s_now += seconds;
   }
   // Waits until the flush threads have read the clock twice more: a
   // thread that took a batch at the first read has sent it by the second.
   void waitForReads()
   {
      uint64_t target = s_reads.load() + 2;
      EXPECT_TRUE(WaitUntil([target]() { return s_reads.load() >= target; }, 20000));
   }

 private:
   static time_t now()
   {
      s_reads++;
      return s_now.load();
   }
   static std::atomic<time_t> s_now;
   static std::atomic<uint64_t> s_reads;
};

// The call's result, made while the system refuses every new thread: the
// default stack is larger than the address space, which no system maps.
template <typename Call> auto WhileThreadsAreRefused(Call call)
{
   size_t stackSize = ThreadGetDefaultStackSize();
   ThreadSetDefaultStackSize(size_t(1) << 50);
   auto result = call();
   ThreadSetDefaultStackSize(stackSize);
   return result;
}

// Attribute values by key, in their text form.
template <typename Attributes> std::map<std::string, std::string> AttributeMap(const Attributes &attributes)
{
   std::map<std::string, std::string> values;
   for (const otlp_common::KeyValue &attribute : attributes)
      values[attribute.key()] = attribute.value().has_int_value() ? "int:" + std::to_string(attribute.value().int_value())
                                                                   : attribute.value().string_value();
   return values;
}
