// Data points of each kind into items, over HTTP in both encodings:
// gauges, cumulative counters (their series kept apart, resets, points
// that do not advance), delta sums, histogram buckets, instance items made
// from prototypes (also by racing requests; a seen series found again
// without a walk of the node's items), the answer to a caller
// without the push right and to a batch that comes while the database
// writers drop new values.
#include "otlp-fixture.h"
#include "datacoll/db-writer-internal.h"

#include <wait-until.h>

#include <thread>
#include <vector>

namespace
{
// The empty subclass gives these tests a suite name of their own for the instantiation at the end.
// The bodies read the encoding through GetParam(), so one body covers both protobuf and JSON.
class OtlpMetricsTest : public OtlpTest
{
};

// A plain item whose lock the test holds: a lookup that walks the node's
// items waits on it, one that goes by index or id does not.
class HeldItem : public DCItem
{
 public:
   using DCItem::DCItem;
   // The mutex belongs to the thread that took it, so the test thread that calls hold() must also
   // call release(), and a request that needs this lock has to be sent from another thread in
   // between.
   void hold() { m_mutex.lock(); }
   void release() { m_mutex.unlock(); }
};
} // namespace


// The gauge gets two points in one request and must end on the later one, with that point's own
// time. The sum is not marked monotonic, so its value is fed as it stands and not as a rate.
TEST_P(OtlpMetricsTest, GaugesAndNonMonotonicSumsFeedTheirValues)
{
   auto gauge = AddItem(L"app.temperature");
   auto level = AddItem(L"APP.LEVEL");
   otlp_collector_metrics::ExportMetricsServiceRequest request;
   auto points = AddMetric(&request, "app.temperature")->mutable_gauge()->mutable_data_points();
   // The integer and the double share one oneof in the message, so set_as_int replaces the 0 that
   // AddPoint stored. This puts an integer point and a double point side by side in one metric.
   AddPoint(points, 0, T0)->set_as_int(5);
   AddPoint(points, 0.1, T0 + SECOND);
   auto sum = AddMetric(&request, "app.level")->mutable_sum();
   // From 1e21 on FormatMetricValue leaves the plain digits for %.15g, hence the expected text
   // 2.5e+21.
   AddPoint(sum->mutable_data_points(), 2.5e21, T0);
   AddMetric(&request, "app.summary")->mutable_summary()->add_data_points()->set_count(3);
   AddMetric(&request, "app.temperature", "elsewhere");
   otlp_collector_metrics::ExportMetricsServiceResponse response;
   ASSERT_EQ(PostMetrics(request, GetParam(), &response), 200);
   EXPECT_FALSE(response.has_partial_success()) << "an unmatched resource is not reported";
   EXPECT_EQ(LastValue(gauge), L"0.1");
   // Point times are nanoseconds and item timestamps milliseconds, so the division by 1000000
   // gives 1767225601000 for the second point.
   EXPECT_EQ(gauge->getLastValueTimestamp(), static_cast<int64_t>((T0 + SECOND) / 1000000));
   EXPECT_EQ(LastValue(level), L"2.5e+21") << "names compare without case";
}

// The prototype makes an item per value of the route attribute, keyed as metric name, colon,
// value. The points of the two routes are interleaved, so a rate taken against the wrong series
// would give a different number.
TEST_P(OtlpMetricsTest, CounterRatesAreTakenPerSeries)
{
   auto prototype = AddItem(L"requests", IDM_OTLP, L"requests;route");
   // A request carries a single point, so the previous value has to survive in the module's
   // counter state from one request to the next.
   auto counter = [this](const char *route, double value, uint64_t t)
   {
      otlp_collector_metrics::ExportMetricsServiceRequest request;
      auto sum = AddMetric(&request, "requests")->mutable_sum();
      sum->set_is_monotonic(true);
      sum->set_aggregation_temporality(otlp_metrics::AGGREGATION_TEMPORALITY_CUMULATIVE);
      AddAttribute(AddPoint(sum->mutable_data_points(), value, t)->mutable_attributes(), "route", route);
      EXPECT_EQ(PostMetrics(request, GetParam()), 200);
   };
   counter("/a", 100, T0);
   counter("/b", 1000, T0 + SECOND);
   auto instances = Instances(prototype->getId());
   ASSERT_EQ(instances.size(), 2u);
   EXPECT_EQ(LastValue(instances[L"requests:/a"]), L"") << "a series' first point gives no rate";
   // (160 - 100) / 30 s = 2.
   counter("/a", 160, T0 + 30 * SECOND);
   EXPECT_EQ(LastValue(instances[L"requests:/a"]), L"2");
   // 40 is below the last value 160, which means the counter restarted: its whole new value counts
   // as the increase, 40 / 10 s = 4.
   counter("/a", 40, T0 + 40 * SECOND);
   EXPECT_EQ(LastValue(instances[L"requests:/a"]), L"4") << "a reset gives the new value over the time";
   // This has the same time as the point before, so there is no interval to divide by. The item
   // must keep the 4 it has.
   counter("/a", 100, T0 + 40 * SECOND);
   EXPECT_EQ(LastValue(instances[L"requests:/a"]), L"4") << "a point not later than the last gives no rate";
   // The base is still /b's first point at one second, whatever came for /a since: (1300 - 1000) /
   // (101 - 1) s = 3.
   counter("/b", 1300, T0 + 101 * SECOND);
   EXPECT_EQ(LastValue(instances[L"requests:/b"]), L"3");
}

// Without a prototype both disks feed the same item, so the counter state cannot be kept per item
// alone. The sum leaves its temporality unset here and is still expected to be turned into a rate
// from the stored state.
TEST_P(OtlpMetricsTest, TwoSeriesFeedingOnePlainItemKeepTheirOwnState)
{
   auto item = AddItem(L"bytes");
   auto counter = [this](const char *disk, double value, uint64_t t)
   {
      otlp_collector_metrics::ExportMetricsServiceRequest request;
      auto sum = AddMetric(&request, "bytes")->mutable_sum();
      sum->set_is_monotonic(true);
      AddAttribute(AddPoint(sum->mutable_data_points(), value, t)->mutable_attributes(), "disk", disk);
      EXPECT_EQ(PostMetrics(request, GetParam()), 200);
   };
   counter("sda", 100, T0);
   counter("sdb", 5000, T0 + SECOND);
   // (200 - 100) / 10 s = 10. Measured against sdb's 5000 it would look like a reset and give 200
   // / 9 s instead.
   counter("sda", 200, T0 + 10 * SECOND);
   EXPECT_EQ(LastValue(item), L"10") << "taken against sda's last point, not sdb's";
   EXPECT_EQ(GetCounterStateCount(), 2u);
}

// A delta point carries its increase and its interval itself, so it needs no earlier point: 30 /
// 10 s = 3. For the same reason it must leave no counter state behind.
TEST_P(OtlpMetricsTest, DeltaSumsGiveTheIncreaseOverTheirInterval)
{
   auto item = AddItem(L"jobs");
   otlp_collector_metrics::ExportMetricsServiceRequest request;
   auto sum = AddMetric(&request, "jobs")->mutable_sum();
   sum->set_is_monotonic(true);
   sum->set_aggregation_temporality(otlp_metrics::AGGREGATION_TEMPORALITY_DELTA);
   auto point = AddPoint(sum->mutable_data_points(), 30, T0 + 10 * SECOND);
   // The start time is the beginning of the interval; together with the point's time it gives the
   // 10 seconds to divide by.
   point->set_start_time_unix_nano(T0);
   ASSERT_EQ(PostMetrics(request, GetParam()), 200);
   EXPECT_EQ(LastValue(item), L"3") << "the first delta point already gives its rate";
   EXPECT_EQ(GetCounterStateCount(), 0u);
}

// The prototype's data has three parts: a pattern for the metric name, the attribute that tells
// instances apart, and a template for the instance name. For histograms that attribute is
// otel.bucket, which the receiver fills in and the sender does not send.
TEST_P(OtlpMetricsTest, HistogramBucketsCountSumMinAndMaxAreLabelled)
{
   auto prototype = AddItem(L"latency", IDM_OTLP, L"lat*;otel.bucket;latency %{otel.bucket}");
   otlp_collector_metrics::ExportMetricsServiceRequest request;
   auto point = AddMetric(&request, "latency")->mutable_histogram()->add_data_points();
   point->set_time_unix_nano(T0);
   // Two bounds make three buckets: up to 0.5, up to 1, and the rest, which is labelled inf. There
   // must be one more count than there are bounds.
   point->add_explicit_bounds(0.5);
   point->add_explicit_bounds(1);
   for (uint64_t count : {3, 4, 1})
      point->add_bucket_counts(count);
   point->set_count(8);
   point->set_sum(6.25);
   // The minimum is left unset, so no latency:min item may appear.
   point->set_max(2);
   ASSERT_EQ(PostMetrics(request, GetParam()), 200);
   auto instances = Instances(prototype->getId());
   std::map<std::wstring, std::wstring> values;
   for (const auto &instance : instances)
      values[instance.first] = LastValue(instance.second);
   std::map<std::wstring, std::wstring> expected{{L"latency:le0.5", L"3"}, {L"latency:le1", L"4"}, {L"latency:inf", L"1"},
                                                 {L"latency:count", L"8"},  {L"latency:sum", L"6.25"}, {L"latency:max", L"2"}};
   // Comparing the whole map also catches an extra item. The counts are those of the single bucket
   // and not running totals: le1 is 4, not 3 + 4.
   EXPECT_EQ(values, expected);
   EXPECT_STREQ(instances[L"latency:le0.5"]->getInstanceName().cstr(), L"latency le0.5");
}

// The prototype and the disabled item are added first and match the name's case exactly, so
// neither order nor spelling favours the item that has to win.
TEST_P(OtlpMetricsTest, APlainItemOfTheNameTakesThePointBeforeAPrototypeOfThatName)
{
   auto prototype = AddItem(L"app.requests", IDM_OTLP, L"app.*;route");
   auto disabled = AddItem(L"app.requests");
   disabled->setStatus(ITEM_STATUS_DISABLED, false, false);
   auto plain = AddItem(L"App.Requests");
   otlp_collector_metrics::ExportMetricsServiceRequest request;
   AddAttribute(AddPoint(AddMetric(&request, "app.requests")->mutable_gauge()->mutable_data_points(), 7, T0)->mutable_attributes(), "route",
                "/a");
   ASSERT_EQ(PostMetrics(request, GetParam()), 200);
   EXPECT_EQ(LastValue(plain), L"7") << "the first active plain item of the name, behind others of it";
   // The point has the route attribute the prototype asks for, so an instance could have been made
   // from it; the plain item has to prevent that.
   EXPECT_TRUE(Instances(prototype->getId()).empty());
}

// Once a series has its instance item, its points reach it by the series'
// memo: with another item of the node held, a walk of the items would wait.
TEST_P(OtlpMetricsTest, ASeenSeriesReachesItsInstanceWithoutAWalkOfTheItems)
{
   auto prototype = AddItem(L"requests", IDM_OTLP, L"requests;route");
   // The raw pointer is used again after the item is added, so the item must stay on the node
   // until release() has been called.
   auto held = new HeldItem(CreateUniqueId(IDG_ITEM), L"bystander", DCI_ORIGIN_OTLP, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                            DCI_RETENTION_DEFAULT, nullptr, node, L"held");
   ASSERT_TRUE(node->addDCObject(held, false, false));
   // It returns the status and leaves the check to the caller, because one of the calls runs on
   // the sender thread.
   auto gauge = [this](const char *route, double value, uint64_t t)
   {
      otlp_collector_metrics::ExportMetricsServiceRequest request;
      AddAttribute(AddPoint(AddMetric(&request, "requests")->mutable_gauge()->mutable_data_points(), value, t)->mutable_attributes(), "route",
                   route);
      return PostMetrics(request, GetParam());
   };
   ASSERT_EQ(gauge("/a", 1, T0), 200);
   auto instances = Instances(prototype->getId());
   ASSERT_EQ(instances.size(), 1u);
   std::shared_ptr<DCObject> instance = instances[L"requests:/a"];
   // The node's index, dropped for the new item, is built again here.
   ASSERT_EQ(gauge("/a", 2, T0 + SECOND), 200);
   EXPECT_EQ(LastValue(instance), L"2");

   // The lock is taken before the sender starts, so the whole request runs with the bystander
   // held.
   held->hold();
   int status = 0;
   std::thread sender([&] { status = gauge("/a", 3, T0 + 2 * SECOND); });
   // The outcome is only noted here. The item must be released and the thread joined before
   // anything is asserted: a blocked sender could not finish otherwise, and destroying a thread
   // that is still joinable ends the process.
   bool landed = WaitUntil([&] { return LastValue(instance) == L"3"; }, 20000);
   held->release();
   sender.join();
   EXPECT_TRUE(landed) << "the seen series waited for a walk of the items";
   EXPECT_EQ(status, 200);

   // The lock is free again by now, as a series not seen before may need the walk that the test
   // has just ruled out for a known one.
   ASSERT_EQ(gauge("/b", 4, T0 + 3 * SECOND), 200);
   instances = Instances(prototype->getId());
   ASSERT_EQ(instances.size(), 2u) << "a new series still makes its item";
   EXPECT_EQ(LastValue(instances[L"requests:/b"]), L"4");
   // The memo of /a now points to an item that is gone. The next point must notice this and make a
   // new item. The shared pointer keeps the old object alive, so that its id can still be compared
   // below.
   ASSERT_TRUE(node->deleteDCObject(instance->getId(), true, 0));
   ASSERT_EQ(gauge("/a", 5, T0 + 4 * SECOND), 200);
   instances = Instances(prototype->getId());
   ASSERT_EQ(instances.size(), 2u) << "the deleted instance made again";
   EXPECT_NE(instances[L"requests:/a"]->getId(), instance->getId());
   EXPECT_EQ(LastValue(instances[L"requests:/a"]), L"5");
}

// The status of one POST sent by a curl of its own, with files of its own,
// so that several may run at once.
int ConcurrentPost(const std::string &token, const std::string &body, const char *contentType, int index)
{
   std::string file = TempPath(("race-" + std::to_string(index)).c_str());
   FILE *f = fopen(file.c_str(), "wb");
   if (f == nullptr)
      return -1;
   fwrite(body.data(), 1, body.size(), f);
   fclose(f);
   // Only the status code reaches standard output. The empty Expect header stops curl from waiting
   // for a 100 Continue, and --data-binary sends the protobuf bytes unchanged.
   std::string command = "curl -s -m 30 -o /dev/null -w '%{http_code}' -H 'Expect:' -H 'Authorization: Bearer " + token +
                         "' -H 'Content-Type: " + contentType + "' --data-binary @" + file + " 'http://127.0.0.1:" +
                         std::to_string(GetRestAPIPort()) + "/otlp-backend/v1/metrics'";
   FILE *output = popen(command.c_str(), "r");
   // The zeroed buffer makes atoi return 0 when curl could not be started or printed nothing,
   // which no caller can take for a 200.
   char status[16] = {};
   if (output != nullptr)
   {
      if (fgets(status, sizeof(status), output) == nullptr)
         status[0] = 0;
      pclose(output);
   }
   remove(file.c_str());
   return atoi(status);
}

TEST_P(OtlpMetricsTest, RacingRequestsMakeOneInstanceItem)
{
   auto prototype = AddItem(L"race", IDM_OTLP, L"race;worker");
   std::vector<std::string> bodies;
   // The eight bodies differ in value and time but share worker=w1, so they are one series. They
   // are encoded before the first thread starts, which leaves only the sending to race.
   for (int i = 0; i < 8; i++)
   {
      otlp_collector_metrics::ExportMetricsServiceRequest request;
      auto point = AddPoint(AddMetric(&request, "race")->mutable_gauge()->mutable_data_points(), i, T0 + i * SECOND);
      AddAttribute(point->mutable_attributes(), "worker", "w1");
      bodies.push_back(Encode(request, GetParam()));
   }
   // The vector has its full size before the threads start, so each thread writes its own element
   // and nothing is reallocated under them. The index is captured by value because the loop goes
   // on changing it.
   std::vector<int> statuses(bodies.size());
   std::vector<std::thread> threads;
   for (size_t i = 0; i < bodies.size(); i++)
      threads.emplace_back([&, i] { statuses[i] = ConcurrentPost(pusher.token, bodies[i], ContentType(GetParam()), static_cast<int>(i)); });
   for (std::thread &thread : threads)
      thread.join();
   EXPECT_EQ(statuses, std::vector<int>(bodies.size(), 200));
   EXPECT_EQ(Instances(prototype->getId()).size(), 1u);
}

// The reader can see the node but not push to it. The request as a whole still succeeds with 200,
// and the refusal shows only in the partial success part of the answer.
TEST_P(OtlpMetricsTest, ACallerWithoutThePushRightGetsAPartialSuccess)
{
   auto gauge = AddItem(L"guarded");
   ApiUser reader = NewUser();
   node->setUserAccess(reader.id, OBJECT_ACCESS_READ);
   otlp_collector_metrics::ExportMetricsServiceRequest request;
   auto points = AddMetric(&request, "guarded")->mutable_gauge()->mutable_data_points();
   AddPoint(points, 1, T0);
   AddPoint(points, 2, T0 + SECOND);
   AddMetric(&request, "guarded")->mutable_exponential_histogram()->add_data_points();
   // This host matches no node, so its point is not counted as rejected: two gauge points and one
   // exponential histogram point make 3, not 4.
   AddPoint(AddMetric(&request, "guarded", "elsewhere")->mutable_gauge()->mutable_data_points(), 3, T0);
   otlp_collector_metrics::ExportMetricsServiceResponse response;
   ASSERT_EQ(PostMetrics(request, GetParam(), &response, &reader), 200);
   EXPECT_EQ(response.partial_success().rejected_data_points(), 3) << "every point of the denied resources, of every kind";
   EXPECT_EQ(response.partial_success().error_message(), "Access denied to one or more matched nodes");
   EXPECT_EQ(LastValue(gauge), L"");
}

// The state the queue monitor sets while the data queues are over their
// bound: the batch is refused whole with a status senders retry on.
TEST_P(OtlpMetricsTest, ABatchWhileTheWritersDropNewValuesIsRefusedForARetry)
{
   auto gauge = AddItem(L"app.temperature");
   otlp_collector_metrics::ExportMetricsServiceRequest request;
   AddPoint(AddMetric(&request, "app.temperature")->mutable_gauge()->mutable_data_points(), 0, T0)->set_as_int(5);
   // The flag is global to the process, so it is on for this one request only and cleared before
   // the checks. Request is used directly because PostMetrics would try to parse the error text as
   // a metrics response.
   g_dbWriterBackPressure = true;
   ApiReply refused = Request(pusher, "POST", "/otlp-backend/v1/metrics", Encode(request, GetParam()), ContentType(GetParam()));
   g_dbWriterBackPressure = false;
   EXPECT_EQ(refused.status, 503);
   EXPECT_NE(refused.body.find("Database writer queue is full"), std::string::npos) << refused.body;
   EXPECT_EQ(LastValue(gauge), L"");
   // The identical batch, with the same point time, must be accepted now, which is what a sender's
   // retry looks like.
   ASSERT_EQ(PostMetrics(request, GetParam()), 200);
   EXPECT_EQ(LastValue(gauge), L"5");
}

INSTANTIATE_TEST_SUITE_P(Encodings, OtlpMetricsTest, OTLP_ENCODINGS);
