// Queue gauges and the queue statistics registry, sampled by hand instead of
// by the collector's 5-second tick.
#include "stat-collector.h"

#include <ovcore-server-statcoll.h>
#include <ovmutex.h>
#include <ovtable.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>

namespace
{
// Feeds the gauge the next value of a list, one per sample.
std::function<int64_t()> Samples(std::vector<int64_t> values)
{
   // The position is shared, so copies of the returned function continue the same sequence instead
   // of starting again.
   auto next = std::make_shared<size_t>(0);
   // Past the end the last value repeats: {10, 20} gives 10, 20, 20 and so on. The list must not
   // be empty, as size() - 1 would wrap around.
   return [values, next]() { return values[std::min((*next)++, values.size() - 1)]; };
}

std::wstring Statistic(const wchar_t *metric, QueueStatistic statistic, int *rc)
{
   // Empty at first, so a failed query that writes nothing returns an empty string.
   wchar_t buffer[256] = L"";
   *rc = GetQueueStatistic(metric, statistic, buffer, 256);
   return buffer;
}

TEST(Gauge, MovingAverageFollowsTheFixedPointRule)
{
   ManualGauge64 gauge(L"Test", 5, 900);
   // Sampling every 5 seconds over 900 seconds gives 2048 * exp(-5 / 900) = 2036.65, cut to 2036.
   EXPECT_EQ(gauge.getFactor(), 2036);
   EXPECT_TRUE(gauge.isNull());

   gauge.update(10);
   EXPECT_FALSE(gauge.isNull());
   // The first sample becomes the average as it is, scaled by 2048, rather than being blended with
   // zero.
   EXPECT_EQ(gauge.getFixedPointAverage(), 10 * 2048);
   gauge.update(20);
   EXPECT_EQ(gauge.getCurrent(), 20);
   EXPECT_EQ(gauge.getMin(), 10);
   EXPECT_EQ(gauge.getMax(), 20);
   // The old average weighs 2036 parts of 2048 and the new sample the other 12: (20480 * 2036 + 20
   // * 2048 * 12) / 2048 = 20360 + 240 = 20600.
   EXPECT_EQ(gauge.getFixedPointAverage(), 20600);
   // The same average without the scale: 20600 / 2048.
   EXPECT_DOUBLE_EQ(gauge.getAverage(), 10.05859375);

   gauge.update(-4);
   EXPECT_EQ(gauge.getMin(), -4);
   EXPECT_EQ(gauge.getMax(), 20);
}

TEST(Gauge, LongNameIsCut)
{
   std::wstring name(100, L'q');
   ManualGauge64 gauge(name.c_str(), 5, 900);
   // Only the first 63 of the 100 characters are kept.
   EXPECT_EQ(std::wstring(gauge.getName()), std::wstring(63, L'q'));
}

TEST(Gauge, ThreadPoolGaugeCountsRequestsWaitingForAWorker)
{
   ThreadPool *pool = ThreadPoolCreate(L"GAUGETEST", 1, 1);
   std::mutex lock;
   std::condition_variable released;
   bool release = false;
   // Keeps the worker busy until the test sets release. The condition is checked again on each
   // wake-up, so a blocker that starts after the release does not wait at all.
   auto blocker = [&]()
   {
      std::unique_lock<std::mutex> guard(lock);
      released.wait(guard, [&] { return release; });
   };
   // The pool has one thread: one blocker occupies it and the other two wait, hence the expected
   // 2.
   for (int i = 0; i < 3; i++)
      ThreadPoolExecute(pool, blocker);

   GaugeThreadPoolRequests gauge(L"GaugeTest", pool, 5, 900);
   gauge.update();
   EXPECT_EQ(gauge.getCurrent(), 2);

   {
      // Set under the lock, so a blocker cannot check the old value and then miss the
      // notification.
      std::lock_guard<std::mutex> guard(lock);
      release = true;
   }
   released.notify_all();
   // The blockers use local variables of this test, so the pool has to be finished with them
   // before the function returns.
   ThreadPoolDestroy(pool);
}

// The pools stay for the life of the process, as they do in the server:
// registered gauges keep sampling them.
TEST(QueueStatistics, ServerGaugesLeaveOutMissingPools)
{
   // Only these two pools exist at first, so gauges for other pools, such as Poller, are left out.
   ThreadPoolCreate(L"DATACOLL", 1, 1);
   ThreadPoolCreate(L"SCHEDULER", 1, 1);
   RegisterServerQueueGauges();
   StringList names = GetServerQueueNames();
   EXPECT_EQ(names.size(), 17);
   EXPECT_STREQ(names.get(0), L"DataCollector");
   EXPECT_STREQ(names.get(16), L"WindowsEventWriter");
   EXPECT_EQ(names.indexOf(L"Poller"), -1);

   // Registering again replaces gauges rather than adding twins.
   ThreadPoolCreate(L"POLLERS", 1, 1);
   RegisterServerQueueGauges();
   // One more than before: the new POLLERS pool brings in Poller, and the other names stay single.
   EXPECT_EQ(GetServerQueueNames().size(), 18);

   int rc;
   Statistic(L"Server.QueueSize.Current(EventProcessor)", QueueStatistic::CURRENT, &rc);
   // A registered gauge without a sample has a code of its own, distinct from that of an unknown
   // queue.
   EXPECT_EQ(rc, 5) << "no sample yet";
   SampleQueueGauges(false);
   EXPECT_EQ(Statistic(L"Server.QueueSize.Current(EventProcessor)", QueueStatistic::CURRENT, &rc), L"0");
   EXPECT_EQ(rc, 0);
   EXPECT_EQ(Statistic(L"Server.QueueSize.Average(Poller)", QueueStatistic::AVERAGE, &rc), L"0.00");
   EXPECT_EQ(rc, 0);
}

TEST(QueueStatistics, MetricResultCodes)
{
   // Two samples, 10 and then 20, give the average 20600 / 2048 = 10.05859375, shown with six
   // decimals in the case below.
   RegisterQueueGauge(std::make_unique<Gauge64>(L"Fed", 5, 900, Samples({10, 20})));
   SampleQueueGauges(false);
   SampleQueueGauges(false);

   // Code 4 stands for a well-formed metric naming an unknown queue, and code 2 for a missing,
   // empty or unclosed argument.
   struct Case
   {
      const wchar_t *metric;
      QueueStatistic statistic;
      int rc;
      const wchar_t *value;
   } cases[] = {
       {L"Server.QueueSize.Current(Fed)", QueueStatistic::CURRENT, 0, L"20"},
       {L"Server.QueueSize.Min(Fed)", QueueStatistic::MINIMUM, 0, L"10"},
       {L"Server.QueueSize.Max(Fed)", QueueStatistic::MAXIMUM, 0, L"20"},
       {L"Server.QueueSize.Average(Fed)", QueueStatistic::AVERAGE, 0, L"10.058594"},
       {L"Server.QueueSize.Current(NoSuchQueue)", QueueStatistic::CURRENT, 4, L""},
       {L"Server.QueueSize.Current()", QueueStatistic::CURRENT, 2, L""},
       {L"Server.QueueSize.Current", QueueStatistic::CURRENT, 2, L""},
       {L"Server.QueueSize.Current(Fed", QueueStatistic::CURRENT, 2, L""},
   };
   for (const Case &c : cases)
   {
      int rc;
      std::wstring value = Statistic(c.metric, c.statistic, &rc);
      EXPECT_EQ(rc, c.rc) << static_cast<int>(c.statistic);
      EXPECT_EQ(value, c.value) << static_cast<int>(c.statistic);
   }
}

TEST(QueueStatistics, TableHasOneRowPerGaugeWithZerosBeforeTheFirstSample)
{
   // Never sampled here, so the 7 must not appear. The table shows zeros where a single metric
   // would return an error code.
   RegisterQueueGauge(std::make_unique<Gauge64>(L"Unsampled", 5, 900, Samples({7})));
   Table table;
   GetAllQueueStatistics(&table);

   ASSERT_EQ(table.getNumColumns(), 5);
   EXPECT_STREQ(table.getColumnName(0), L"NAME");
   EXPECT_TRUE(table.getColumnDefinition(0)->isInstanceColumn());
   EXPECT_STREQ(table.getColumnDefinition(4)->getDisplayName(), L"Average size");
   // Gauges registered by other tests stay in the registry, so the row count is compared with the
   // current number of names and not with a constant.
   EXPECT_EQ(table.getNumRows(), GetServerQueueNames().size());

   // A gauge with a new name goes to the end, so its row is the last one.
   int row = table.getNumRows() - 1;
   EXPECT_STREQ(table.getAsString(row, 0), L"Unsampled");
   EXPECT_STREQ(table.getAsString(row, 1), L"0");
   EXPECT_STREQ(table.getAsString(row, 4), L"0.000000");
}
} // namespace
