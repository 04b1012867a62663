// ICMP statistic collectors: the figures from fping's samples, the ring,
// period changes, and their icmp_statistics rows on a SQLite file and on
// the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-comm-icmp-stats.h>

#include <ovdb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Feeds sequences of response times to a collector and checks the figures it derives, the raw
// slots of its ring and its stored row. Fed passes samples in time order through update, and
// ExpectFigures compares the result with figures written by hand or, for a live fping run,
// computed by ReferenceFigures. Load and Save each borrow a pooled connection for one call. The
// database tests empty icmp_statistics first, because some of their checks count the rows of the
// whole table.
constexpr uint16_t E = IcmpStatCollector::EMPTY;
constexpr uint16_t L = IcmpStatCollector::LOST;
// Marks a time-out on the way into update; in the slots it appears as L, so feeding 10, 20, T, 30
// to a ring of five gives 10, 20, L, 30, E.
constexpr uint32_t T = IcmpStatCollector::TIMEOUT;

struct Figures
{
   uint32_t minimum, maximum, average;
   // Whole percent of the samples taken; empty slots don't count, so one loss in four samples is
   // 25 even in a ring of five.
   int32_t loss;
};

// One target's samples as "fping -C" prints them after the colon: response
// times in milliseconds, "-" for no answer; whole milliseconds as the
// agent reports them, time-outs as TIMEOUT.
std::vector<uint32_t> ParseFpingSamples(const std::string &line)
{
   std::vector<uint32_t> samples;
   std::istringstream words(line.substr(line.find(':') + 1));
   std::string word;
   // Times are rounded, not cut: 9.51 gives 10 and 12.41 gives 12. std::stod throws on a word that
   // is no number, so live output has to pass IsSampleLine first.
   while (words >> word)
      samples.push_back((word == "-") ? T : static_cast<uint32_t>(std::lround(std::stod(word))));
   return samples;
}

// Whether every word after the target's colon is a response time or "-".
bool IsSampleLine(const std::string &line)
{
   size_t colon = line.find(" : ");
   if (colon == std::string::npos)
      return false;
   std::istringstream words(line.substr(colon + 3));
   std::string word;
   while (words >> word)
      if ((word != "-") && (word.find_first_not_of("0123456789.") != std::string::npos))
         return false;
   return true;
}

std::string RunFping()
{
   std::string output;
   // fping writes its per-target summary to the error stream, hence the redirection into the pipe.
   FILE *pipe = popen("fping -q -C 20 -p 100 127.0.0.1 2>&1", "r");
   if (pipe == nullptr)
      return output;
   // Only the summary line: another ping of the machine's can make fping
   // report a duplicate reply on a line of its own.
   char buffer[512];
   while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
      if (IsSampleLine(buffer))
         output = buffer;
   // Each matching line replaces the one before, so the last one is returned. An exit status other
   // than 0 gives an empty string, which makes the caller skip its live part.
   return (pclose(pipe) == 0) ? output : std::string();
}

// The plain statistics of the samples, the way fping's summary counts them.
Figures ReferenceFigures(const std::vector<uint32_t> &samples)
{
   // The minimum starts at the largest value, so the first answer replaces it.
   Figures f{UINT32_MAX, 0, 0, 0};
   uint64_t sum = 0;
   uint32_t answered = 0;
   for (uint32_t s : samples)
   {
      if (s == T)
         continue;
      answered++;
      sum += s;
      f.minimum = std::min(f.minimum, s);
      f.maximum = std::max(f.maximum, s);
   }
   // Needs at least one answered sample, as the sum is divided by their number. The division drops
   // the fraction, as the collector's average is expected to.
   f.average = static_cast<uint32_t>(sum / answered);
   f.loss = static_cast<int32_t>((samples.size() - answered) * 100 / samples.size());
   return f;
}

IcmpStatCollector Fed(int period, const std::vector<uint32_t> &samples)
{
   IcmpStatCollector collector(period);
   for (uint32_t s : samples)
      collector.update(s);
   return collector;
}

void ExpectFigures(const IcmpStatCollector &c, const Figures &f)
{
   EXPECT_EQ(c.minimum(), f.minimum);
   EXPECT_EQ(c.maximum(), f.maximum);
   EXPECT_EQ(c.average(), f.average);
   EXPECT_EQ(c.packetLoss(), f.loss);
}
} // namespace

TEST(IcmpStatCollector, FpingSamplesGiveItsMinimumMaximumAverageAndLoss)
{
   // A link with losses, in the form fping prints it.
   const std::string lossy = "10.0.0.1 : 12.41 15.03 - 9.87 31.20 - 11.06 10.52 14.49 - 12.00 9.51 13.37 10.91 - 11.48 12.62 10.05 "
                             "16.77 11.30";
   // Rounded, the 16 answers add up to 212, and 212 / 16 = 13.25 gives the average 13. Four of 20
   // samples are lost, which is 20 percent.
   std::vector<uint32_t> samples = ParseFpingSamples(lossy);
   ASSERT_EQ(samples.size(), 20u);
   ExpectFigures(Fed(20, samples), {10, 31, 13, 20});

   std::string live = RunFping();
   // A skip ends the test here, after the checks on the fixed line have already run.
   if (live.empty())
      GTEST_SKIP() << "fping did not run (scripts/setup-debian.sh installs it)";
   samples = ParseFpingSamples(live);
   ASSERT_EQ(samples.size(), 20u) << live;
   ExpectFigures(Fed(20, samples), ReferenceFigures(samples));
}

TEST(IcmpStatCollector, SamplesGiveTheirFiguresAndJitter)
{
   struct Case
   {
      const char *name;
      int period;
      std::vector<uint32_t> samples;
      Figures figures;
      uint32_t jitter, last;
      // The ring as it is stored, not in time order: with period 3 the fourth sample overwrites
      // slot 0, so 40, 10, 20, 30 becomes 30, 10, 20 and the 40 no longer counts in the maximum.
      std::vector<uint16_t> slots;
   } cases[] = {
       {"jitter from the first answer", 5, {10, 20, T, 30}, {10, 30, 20, 25}, 15, 30, {10, 20, L, 30, E}},
       {"slow answers are capped, time-outs keep the last", 4, {5000, T}, {4094, 4094, 4094, 50}, 0, 4094, {4094, L, E, E}},
       {"only time-outs", 3, {T, T}, {0, 0, 0, 100}, 0, 0, {L, L, E}},
       {"the ring wraps onto its oldest slot", 3, {40, 10, 20, 30}, {10, 30, 20, 0}, 15, 30, {30, 10, 20}},
       {"the reference is the first slot, not the oldest", 3, {10, 20, 40, 30}, {20, 40, 30, 0}, 10, 30, {30, 20, 40}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      IcmpStatCollector collector = Fed(c.period, c.samples);
      ExpectFigures(collector, c.figures);
      EXPECT_EQ(collector.jitter(), c.jitter);
      EXPECT_EQ(collector.last(), c.last);
      EXPECT_EQ(collector.samples(), c.slots);
   }
}

TEST(IcmpStatCollector, PeriodChangeKeepsTheNewestSamplesInTimeOrder)
{
   // The ring has wrapped and holds 30, 10, 20. Growing puts the samples in time order and leaves
   // the free slots at the end, so the next one lands in slot 3.
   IcmpStatCollector grown = Fed(3, {40, 10, 20, 30});
   grown.resize(5);
   EXPECT_EQ(grown.samples(), (std::vector<uint16_t>{10, 20, 30, E, E}));
   grown.update(50);
   EXPECT_EQ(grown.samples(), (std::vector<uint16_t>{10, 20, 30, 50, E}));
   EXPECT_EQ(grown.maximum(), 50u);

   IcmpStatCollector shrunk = Fed(5, {10, 20, T, 30});
   // Only the time-out and the 30 still fit, and the figures are computed anew from these two: one
   // of two lost is 50 percent. The next update overwrites slot 0, the older of them.
   shrunk.resize(2);
   EXPECT_EQ(shrunk.samples(), (std::vector<uint16_t>{L, 30}));
   ExpectFigures(shrunk, {30, 30, 30, 50});
   shrunk.update(60);
   EXPECT_EQ(shrunk.samples(), (std::vector<uint16_t>{60, 30}));

   IcmpStatCollector none(4);
   // A period of 0 is raised to 1, so there is always a slot for update to write to.
   none.resize(0);
   EXPECT_EQ(none.period(), 1);
   none.update(7);
   EXPECT_EQ(none.last(), 7u);
}

namespace
{
// Returns null when there is no row for the object and target. The connection goes back to the
// pool before the collector is used.
std::unique_ptr<IcmpStatCollector> Load(uint32_t objectId, const wchar_t *target, int period)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   std::unique_ptr<IcmpStatCollector> collector(IcmpStatCollector::loadFromDatabase(hdb, objectId, target, period));
   DBConnectionPoolReleaseConnection(hdb);
   return collector;
}

bool Save(const IcmpStatCollector &collector, uint32_t objectId, const wchar_t *target)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool saved = collector.saveToDatabase(hdb, objectId, target);
   DBConnectionPoolReleaseConnection(hdb);
   return saved;
}
} // namespace

TEST(IcmpStatCollector, RowKeepsSamplesOldestFirstAndIsRewrittenInPlace)
{
   ExecuteSQL(L"DELETE FROM icmp_statistics");
   IcmpStatCollector collector = Fed(4, {10, T, 20});
   ASSERT_TRUE(Save(collector, 5, L"PRI"));
   // Each sample takes three hex digits: 00A is 10, FFF a loss, 014 is 20. The empty fourth slot
   // is not written, and sample_count is 3.
   EXPECT_EQ(QueryValue(L"SELECT raw_response_times FROM icmp_statistics WHERE object_id=5"), L"00AFFF014");
   EXPECT_EQ(QueryValue(L"SELECT sample_count FROM icmp_statistics WHERE object_id=5"), L"3");
   // Two more samples wrap the ring of four and push out the 10. The row then reads oldest first:
   // FFF, 014, 01E for 30, and FFE for 4094.
   collector.update(30);
   collector.update(4094);
   ASSERT_TRUE(Save(collector, 5, L"PRI"));
   // Another target of the same object gets a row of its own, while the second save under PRI
   // replaced the first, so two rows remain.
   ASSERT_TRUE(Save(collector, 5, L"A:10.0.0.7"));
   EXPECT_EQ(QueryValue(L"SELECT COUNT(*) FROM icmp_statistics"), L"2");
   EXPECT_EQ(QueryValue(L"SELECT raw_response_times FROM icmp_statistics WHERE object_id=5 AND poll_target='PRI'"), L"FFF01401EFFE");
   EXPECT_EQ(QueryValue(L"SELECT max_response_time FROM icmp_statistics WHERE object_id=5 AND poll_target='PRI'"), L"4094");

   std::unique_ptr<IcmpStatCollector> loaded = Load(5, L"PRI", 4);
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->samples(), (std::vector<uint16_t>{L, 20, 30, 4094}));
   EXPECT_EQ(Load(5, L"N:eth0", 4), nullptr);
}

// A running total, so only the difference between two readings says anything.
uint64_t StatementsRun()
{
   LIBOVDB_PERF_COUNTERS counters;
   DBGetPerfCounters(&counters);
   return counters.totalQueries;
}

// The shutdown writes the row of every polled node: a look-up before each
// write doubled its round trips.
TEST(IcmpStatCollector, RowIsWrittenInOneStatementWhetherNewOrStored)
{
   ExecuteSQL(L"DELETE FROM icmp_statistics");
   IcmpStatCollector collector = Fed(4, {10, 20});
   for (const char *row : {"new", "stored"})
   {
      collector.update(30);
      // Read right before the save, so that no other query of the test falls into the difference.
      uint64_t before = StatementsRun();
      ASSERT_TRUE(Save(collector, 6, L"PRI")) << row;
      EXPECT_EQ(StatementsRun() - before, 1u) << row;
   }
   EXPECT_EQ(QueryValue(L"SELECT COUNT(*) FROM icmp_statistics"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT raw_response_times FROM icmp_statistics WHERE object_id=6"), L"00A01401E01E");
}

TEST(IcmpStatCollector, LoadTakesTheStoredFiguresAndTheNewestSamplesThatFit)
{
   ExecuteSQL(L"DELETE FROM icmp_statistics");
   // The stored figures 1 to 6 differ from what the samples would give, which shows whether
   // loading takes them over or recomputes them.
   ExecuteSQL(L"INSERT INTO icmp_statistics (object_id,poll_target,min_response_time,max_response_time,avg_response_time,"
              L"last_response_time,packet_loss,jitter,sample_count,raw_response_times) VALUES "
              L"(7,'PRI',1,2,3,4,5,6,10,'001002003004005006007008009FFF'),"
              L"(7,'A:10.0.0.1',1,2,3,4,5,6,2,'00A014'),"
              L"(7,'A:10.0.0.2',1,2,3,4,5,6,3,'00A0140')");
   struct Case
   {
      const wchar_t *target;
      std::vector<uint16_t> slots;
      std::vector<uint16_t> afterUpdate;
      bool mismatch;
   } cases[] = {
       {L"PRI", {7, 8, 9, L}, {99, 8, 9, L}, false},
       {L"A:10.0.0.1", {10, 20, E, E}, {10, 20, 99, E}, false},
       {L"A:10.0.0.2", {E, E, E, E}, {99, E, E, E}, true},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.target);
      LogCapture log(6);
      std::unique_ptr<IcmpStatCollector> loaded = Load(7, c.target, 4);
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(loaded->samples(), c.slots);
      EXPECT_EQ(std::vector<uint32_t>({loaded->minimum(), loaded->maximum(), loaded->average(), loaded->last(),
                                       static_cast<uint32_t>(loaded->packetLoss()), loaded->jitter()}),
                std::vector<uint32_t>({1, 2, 3, 4, 5, 6}));
      EXPECT_EQ(log.contains(L"Sample count and raw data length mismatch for collector A:10.0.0.2 at node [7] (count 3, len 7)"),
                c.mismatch)
          << log.dump();
      loaded->update(99);
      EXPECT_EQ(loaded->samples(), c.afterUpdate);
   }
}
