// The sustained sender of the OTLP benchmark (sustained.h).
#include "sustained.h"

#include "bench-resident-memory.h"
#include "payloads.h"
#include "plain-sender.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int CONNECTIONS = 8;
constexpr int CATCH_UP_WAIT_S = 300;
// Each look counts every stored row, a pass over the tables on the
// database's processors.
constexpr int CATCH_UP_LOOK_MS = 200;

struct Counts
{
   // All sender threads add to these at once, hence atomics. The first two count points, the last
   // counts requests.
   std::atomic<long long> answered{0}, refused{0}, failed{0};
};

// Times start two hours back, so that no item sees a time twice in a span
// of an hour.
void PostUntil(const ServerSide &server, int node, std::chrono::steady_clock::time_point end, Counts *counts)
{
   PlainSender sender;
   sender.url = "http://127.0.0.1:" + std::to_string(server.endpoint.port) + "/otlp-backend/v1/metrics";
   sender.token = server.token;
   sender.node = node;
   // Whole seconds turned into nanoseconds: a clock at 1,700,000,000 s starts the sender at
   // 1,699,992,800 s times 10^9, which fits in 64 bits.
   sender.firstTimeNs =
       static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() -
                             7200) *
       1000000000ULL;
   PostPlainRounds(
       sender, [end] { return std::chrono::steady_clock::now() < end; },
       [counts](int, long status)
       {
          // One answer stands for the whole request, so BENCH_POINTS are added at a time. A
          // request refused twice before it is accepted adds its points twice to refused and once
          // to answered.
          if (status == 200)
             counts->answered += BENCH_POINTS;
          else if (status == 503)
             counts->refused += BENCH_POINTS;
          else
             counts->failed++;
       });
}

// The writer's commits that the server logged as long, in the log's text
// from the offset on.
void ReadLongCommits(const std::string &logPath, size_t from, SustainedFigure *figure)
{
   const std::string mark = "Long running query: \"COMMIT\" [";
   std::string text = ReadFile(logPath);
   // The search starts at the offset, so commits logged before the span are left out. atof reads
   // the number right after the bracket and stops at the first character that can't belong to it.
   for (size_t at = text.find(mark, from); at != std::string::npos; at = text.find(mark, at + 1))
   {
      double ms = atof(text.c_str() + at + mark.size());
      figure->longCommits++;
      figure->longestCommitMs = std::max(figure->longestCommitMs, ms);
   }
}
} // namespace

SustainedFigure RunSustainedSender(const ServerSide &server, int seconds)
{
   SustainedFigure figure;
   // Baseline for the later counts: rows already in the tables are subtracted from each of them.
   long long before = StoredRows(server);
   std::unique_ptr<WalProbe> walProbe = (server.store.database.kind == "sqlite") ? std::make_unique<WalProbe>(server.store.sqliteFile) : nullptr;
   pid_t pid = server.process->pid();
   std::string logPath = server.folder.path("orvaned.log");
   // Taken before the senders start, so every commit they cause is logged beyond this offset.
   size_t logFrom = ReadFile(logPath).size();
   Counts counts;
   auto start = std::chrono::steady_clock::now();
   auto end = start + std::chrono::seconds(seconds);
   std::vector<std::thread> senders;
   // The threads hold references to server and counts, so they must be joined before this function
   // returns. std::cref is required because ServerSide owns its process through a unique_ptr and
   // can't be copied.
   for (int c = 0; c < CONNECTIONS; c++)
      senders.emplace_back(PostUntil, std::cref(server), c % BENCH_PLAIN_NODES, end, &counts);
   while (std::chrono::steady_clock::now() < end)
   {
      figure.peakRssMb = std::max(figure.peakRssMb, ResidentMbOf(pid));
      std::this_thread::sleep_for(std::chrono::seconds(1));
   }
   for (std::thread &sender : senders)
      sender.join();
   // Measured after the joins, so it includes requests still under way at the end and can exceed
   // the seconds asked for.
   figure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   // Before the counts, whose long reads hold checkpoints back.
   if (walProbe != nullptr)
      figure.log = walProbe->stop();
   // Read before the wait below, so that long commits made while the writers catch up aren't
   // counted in the span.
   ReadLongCommits(logPath, logFrom, &figure);
   figure.storedInSpan = StoredRows(server) - before;
   figure.answered = counts.answered;
   figure.refused = counts.refused;
   figure.failed = counts.failed;
   auto spanEnd = std::chrono::steady_clock::now();
   auto catchUpEnd = spanEnd + std::chrono::seconds(CATCH_UP_WAIT_S);
   // Stops once the rows added since the baseline reach the answered points, or after
   // CATCH_UP_WAIT_S, so a point that is never stored can't hang the bench. If all are stored at
   // the first look, the catch-up time is just that of the count.
   while ((StoredRows(server) - before < figure.answered) && (std::chrono::steady_clock::now() < catchUpEnd))
   {
      figure.peakRssMb = std::max(figure.peakRssMb, ResidentMbOf(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(CATCH_UP_LOOK_MS));
   }
   figure.catchUpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - spanEnd).count();
   return figure;
}
