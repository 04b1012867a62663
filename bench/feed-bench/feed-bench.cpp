// Collection of agent items beside real-time feeds: N items of one node read
// every second through the test agent program on the "DATACOLL" pool (each
// pass queues every item, as the item poller does when all are due), alone
// and with F feeds at 1 s reading copies of the same items on the same pool
// and agent connection, started through the feed tables of F / 64 sessions.
// The runs alternate, 5 of each by default, and the medians are compared.
// Goal: collection beside the feeds at least 0.9 of its rate alone; printed
// with the feeds' rate, the 99th percentile of the interval between a
// feed's values, the length of the pool's queue (queued or running), and
// the rate while one pass drains, which shows a slower pass before the
// one-second schedule does.
//   feed-bench [-n items] [-f feeds] [-t passes] [-r runs] [-p pool size]
// A feed's values go to a counter of the bench instead of a client session.
#include "agent-process.h"
#include "bench-core-main.h"
#include "bench-peer-runs.h"
#include "kernel/config-internal.h"
#include "sessions/realtime-dci-read.h"

#include <ovcore-datacoll-collector.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services-realtime-feeds.h>
#include <ovcore-nodes-node.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovmutex.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double RATIO_GOAL = 0.9;
constexpr int QUEUE_SAMPLE_MS = 10;
constexpr int64_t DRAIN_LIMIT_MS = 60000;

struct Options
{
   int items = 1000;
   int feeds = 1000;
   int passes = 10;
   int runs = 5;
   int poolSize = 250;
};

int64_t NowMs()
{
   return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waits for the condition at most limitMs; false when it did not come.
template <typename F> bool WaitFor(F condition, int64_t limitMs)
{
   int64_t until = NowMs() + limitMs;
   while (!condition())
   {
      if (NowMs() > until)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
   }
   return true;
}

template <typename T> T Percentile(std::vector<T> values, double p)
{
   if (values.empty())
      return T();
   std::sort(values.begin(), values.end());
   return values[static_cast<size_t>(p * (values.size() - 1))];
}

// Failed reads by their code, kept across runs so that a failing bench
// says how its reads failed.
class Failures
{
 public:
   void add(uint32_t code)
   {
      LockGuard guard(m_lock);
      m_byCode[code]++;
   }
   uint64_t total()
   {
      LockGuard guard(m_lock);
      uint64_t count = 0;
      for (const auto &[code, n] : m_byCode)
         count += n;
      return count;
   }
   std::string describe()
   {
      LockGuard guard(m_lock);
      std::string text;
      for (const auto &[code, n] : m_byCode)
         text += " " + std::to_string(n) + " x " + std::to_string(code);
      return text;
   }

 private:
   Mutex m_lock;
   std::map<uint32_t, uint64_t> m_byCode;
};

struct Site
{
   std::shared_ptr<Node> node;
   std::vector<DCItem *> items;
};

Site BuildSite(uint16_t agentPort, int itemCount)
{
   Site site;
   site.node = std::make_shared<Node>(L"bench-feeds", InetAddress::LOOPBACK, 0);
   site.node->setCapabilities(NC_IS_NATIVE_AGENT);
   site.node->setAgentPort(agentPort);
   for (int i = 0; i < itemCount; i++)
   {
      auto item = new DCItem(static_cast<uint32_t>(i + 1), L"Agent.Version", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_CUSTOM,
                             L"1", DCI_RETENTION_DEFAULT, nullptr, site.node);
      site.node->addDCObject(item, false, false);
      site.items.push_back(item);
   }
   return site;
}

// The pool's queue, sampled while a run lasts.
class QueueSampler
{
 public:
   QueueSampler() : m_thread([this] { sample(); }) {}
   ~QueueSampler() { stop(); }
   std::vector<int> stop()
   {
      m_running = false;
      if (m_thread.joinable())
         m_thread.join();
      return m_lengths;
   }

 private:
   void sample()
   {
      while (m_running)
      {
         ThreadPoolInfo info;
         ThreadPoolGetInfo(g_dataCollectorThreadPool, &info);
         m_lengths.push_back(info.activeRequests);
         std::this_thread::sleep_for(std::chrono::milliseconds(QUEUE_SAMPLE_MS));
      }
   }

   std::atomic<bool> m_running{true};
   std::vector<int> m_lengths;
   std::thread m_thread;
};

struct CollectionRun
{
   double rate = 0;      // values a second from the first pass to the last value
   double drainRate = 0; // values a second while a pass drains (median pass)
};

void RaiseTo(std::atomic<int64_t> &slot, int64_t value)
{
   int64_t seen = slot.load();
   while ((seen < value) && !slot.compare_exchange_weak(seen, value))
      ;
}

// Passes one second apart, each queueing every item.
CollectionRun Collect(const Site &site, int passes, Failures *failures)
{
   std::atomic<uint64_t> done{0};
   std::vector<std::atomic<int64_t>> passEndMs(passes);
   std::vector<int64_t> passStartMs(passes);
   DataCollectionTarget *source = site.node.get();
   int64_t start = NowMs();
   for (int pass = 0; pass < passes; pass++)
   {
      std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::milliseconds(start + pass * 1000)));
      passStartMs[pass] = NowMs();
      std::atomic<int64_t> *passEnd = &passEndMs[pass];
      for (DCItem *item : site.items)
         ThreadPoolExecute(g_dataCollectorThreadPool,
                           [&, item, passEnd]()
                           {
                              wchar_t buffer[DCI_VALUE_BUFFER_SIZE];
                              DataCollectionError rc = CollectMetricValue(source, item, buffer);
                              if (rc != DCE_SUCCESS)
                                 failures->add(static_cast<uint32_t>(rc));
                              RaiseTo(*passEnd, NowMs());
                              done++;
                           });
   }
   uint64_t expected = static_cast<uint64_t>(passes) * site.items.size();
   if (!WaitFor([&] { return done == expected; }, DRAIN_LIMIT_MS))
   {
      fprintf(stderr, "feed-bench: collection did not finish\n");
      exit(1);
   }
   CollectionRun run;
   int64_t lastMs = 0;
   std::vector<int64_t> drainMs;
   for (int pass = 0; pass < passes; pass++)
   {
      lastMs = std::max(lastMs, passEndMs[pass].load());
      drainMs.push_back(std::max<int64_t>(passEndMs[pass] - passStartMs[pass], 1));
   }
   run.rate = expected * 1000.0 / std::max<int64_t>(lastMs - start, 1);
   run.drainRate = site.items.size() * 1000.0 / Percentile(drainMs, 0.5);
   return run;
}

// What the feeds sent during a run: each feed's last send and the intervals.
struct FeedRecord
{
   Mutex lock;
   std::vector<int64_t> lastSendMs;
   std::vector<int64_t> intervalsMs;
};

// Feeds over copies of the site's items, in tables of at most 64 as
// sessions hold them; stopped and drained at destruction.
class Feeds
{
 public:
   Feeds(const Site &site, int count, Failures *failures)
       : m_failures(failures), m_tables((count + RealTimeDciFeeds::MAX_FEEDS - 1) / RealTimeDciFeeds::MAX_FEEDS)
   {
      m_record.lastSendMs.assign(count, 0);
      for (int i = 0; i < count; i++)
      {
         std::shared_ptr<DCItem> copy(static_cast<DCItem *>(site.items[i % site.items.size()]->clone()));
         DataCollectionTarget *source = site.node.get();
         auto feed = std::make_shared<RealTimeDciFeed>(
            static_cast<uint32_t>(i + 1), site.node->getId(), copy->getId(), 1,
            [source, copy]() { return ReadRealTimeDciCopy(source, copy.get()); },
            [this, i](const OVCPMessage &msg) { record(i, msg); }, g_dataCollectorThreadPool);
         m_tables[i / RealTimeDciFeeds::MAX_FEEDS].start(feed);
      }
   }

   ~Feeds()
   {
      for (RealTimeDciFeeds &table : m_tables)
      {
         table.stopAll();
         table.clear();
      }
      // A stopped feed's queued cycle still runs once, within its interval.
      WaitFor(
         []
         {
            ThreadPoolInfo info;
            ThreadPoolGetInfo(g_dataCollectorThreadPool, &info);
            return (info.activeRequests == 0) && (info.scheduledRequests == 0);
         },
         DRAIN_LIMIT_MS);
   }

   // Values a second of all feeds from their mean interval (a count over
   // the run would miss each feed's last, unfinished interval), and the p99
   // interval.
   void report(double *rate, int64_t *p99IntervalMs)
   {
      LockGuard guard(m_record.lock);
      int64_t totalMs = 0;
      for (int64_t interval : m_record.intervalsMs)
         totalMs += interval;
      *rate = m_record.lastSendMs.size() * 1000.0 * m_record.intervalsMs.size() / std::max<int64_t>(totalMs, 1);
      *p99IntervalMs = Percentile(m_record.intervalsMs, 0.99);
   }

 private:
   void record(int feed, const OVCPMessage &msg)
   {
      int64_t now = NowMs();
      uint32_t rcc = msg.getFieldAsUInt32(VID_RCC);
      if (rcc != RCC_SUCCESS)
         m_failures->add(rcc);
      LockGuard guard(m_record.lock);
      if (m_record.lastSendMs[feed] != 0)
         m_record.intervalsMs.push_back(now - m_record.lastSendMs[feed]);
      m_record.lastSendMs[feed] = now;
   }

   FeedRecord m_record;
   Failures *m_failures;
   std::vector<RealTimeDciFeeds> m_tables;
};

struct Figures
{
   std::vector<double> alone, beside, drainAlone, drainBeside, feedRates;
   std::vector<int64_t> p99Intervals;
   std::vector<int> queueMedians, queueMaxima, queueAloneMaxima;
   Failures collectionFailures; // DataCollectionError codes
   Failures feedFailures;       // client result codes
};

void RunAlone(const Site &site, const Options &options, Figures *f)
{
   QueueSampler sampler;
   CollectionRun run = Collect(site, options.passes, &f->collectionFailures);
   std::vector<int> lengths = sampler.stop();
   f->alone.push_back(run.rate);
   f->drainAlone.push_back(run.drainRate);
   f->queueAloneMaxima.push_back(Percentile(lengths, 1.0));
}

void RunBeside(const Site &site, const Options &options, Figures *f)
{
   Feeds feeds(site, options.feeds, &f->feedFailures);
   // The feeds' first reads all come at once; collection starts on their steady state.
   std::this_thread::sleep_for(std::chrono::seconds(1));
   QueueSampler sampler;
   CollectionRun run = Collect(site, options.passes, &f->collectionFailures);
   std::vector<int> lengths = sampler.stop();
   double feedRate;
   int64_t p99;
   feeds.report(&feedRate, &p99);
   f->beside.push_back(run.rate);
   f->drainBeside.push_back(run.drainRate);
   f->feedRates.push_back(feedRate);
   f->p99Intervals.push_back(p99);
   f->queueMedians.push_back(Percentile(lengths, 0.5));
   f->queueMaxima.push_back(Percentile(lengths, 1.0));
}

Options ParseOptions(int argc, char **argv)
{
   Options options;
   int opt;
   while ((opt = getopt(argc, argv, "n:f:t:r:p:")) != -1)
   {
      int value = atoi(optarg);
      switch (opt)
      {
         case 'n':
            options.items = std::max(value, 1);
            break;
         case 'f':
            options.feeds = std::max(value, 1);
            break;
         case 't':
            options.passes = std::max(value, 1);
            break;
         case 'r':
            options.runs = std::max(value, 1);
            break;
         case 'p':
            options.poolSize = std::max(value, 1);
            break;
         default:
            fprintf(stderr, "usage: feed-bench [-n items] [-f feeds] [-t passes] [-r runs] [-p pool size]\n");
            exit(2);
      }
   }
   return options;
}
} // namespace

int BenchMain(int argc, char **argv)
{
   signal(SIGPIPE, SIG_IGN);
   Options options = ParseOptions(argc, argv);
   // Read by every agent connection; without a database only the cache answers.
   ConfigCache().store(L"DBWriter.MaxQueueSize", L"0");
   BenchAgentProcess agentProgram({});
   if (agentProgram.port() == 0)
   {
      fprintf(stderr, "feed-bench: the test agent program did not start\n");
      return 1;
   }
   // The server's own sizes of the pool.
   g_dataCollectorThreadPool = ThreadPoolCreate(L"DATACOLL", std::min(10, options.poolSize), options.poolSize);
   Site site = BuildSite(agentProgram.port(), options.items);

   Figures f;
   for (int run = 0; run < options.runs; run++)
   {
      if (run % 2 == 0)
      {
         RunAlone(site, options, &f);
         RunBeside(site, options, &f);
      }
      else
      {
         RunBeside(site, options, &f);
         RunAlone(site, options, &f);
      }
   }
   ThreadPoolDestroy(g_dataCollectorThreadPool);
   g_dataCollectorThreadPool = nullptr;

   double alone = Median(f.alone), beside = Median(f.beside), drainAlone = Median(f.drainAlone), drainBeside = Median(f.drainBeside);
   printf("Collection of %d agent items a second (%d passes) beside %d real-time feeds at 1 s, DATACOLL pool of %d, median of %d runs\n",
          options.items, options.passes, options.feeds, options.poolSize, options.runs);
   printf("  collection alone                      %9.0f values/s, %9.0f values/s while a pass drains; DATACOLL queue max %d\n", alone,
          drainAlone, Percentile(f.queueAloneMaxima, 0.5));
   printf("  collection beside the feeds           %9.0f values/s, %9.0f values/s while a pass drains; DATACOLL queue median %d, max %d\n",
          beside, drainBeside, Percentile(f.queueMedians, 0.5), Percentile(f.queueMaxima, 0.5));
   printf("  feeds                                 %9.0f values/s; interval p99 %lld ms\n", Median(f.feedRates),
          static_cast<long long>(Percentile(f.p99Intervals, 0.5)));
   printf("  collection beside / alone             %9.2f (goal >= %.1f: %s)\n", beside / alone, RATIO_GOAL,
          (beside / alone >= RATIO_GOAL) ? "met" : "MISSED");
   printf("  pass drain beside / alone             %9.2f\n", drainBeside / drainAlone);
   if ((f.collectionFailures.total() != 0) || (f.feedFailures.total() != 0))
   {
      fprintf(stderr, "feed-bench: failed reads (count x code): collection%s; feeds%s\n", f.collectionFailures.describe().c_str(),
              f.feedFailures.describe().c_str());
      return 1;
   }
   return 0;
}
