// The sustained sender of the OTLP benchmark (sustained.h).
#include "sustained.h"

#include "bench-resident-memory.h"
#include "payloads.h"
#include "plain-sender.h"
#include "wait-until.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int CONNECTIONS = 8;
constexpr int CATCH_UP_WAIT_S = 300;

struct Counts
{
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
   sender.firstTimeNs =
       static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() -
                             7200) *
       1000000000ULL;
   PostPlainRounds(
       sender, [end] { return std::chrono::steady_clock::now() < end; },
       [counts](int, long status)
       {
          if (status == 200)
             counts->answered += BENCH_POINTS;
          else if (status == 503)
             counts->refused += BENCH_POINTS;
          else
             counts->failed++;
       });
}

// Rows of the plain nodes' tables, read from the file as the other figures are.
long long StoredRows(const ServerSide &server)
{
   sqlite3 *db = nullptr;
   long long rows = 0;
   if (sqlite3_open_v2(server.folder.path("orvane.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
   {
      sqlite3_busy_timeout(db, 5000);
      for (int n = 0; n < BENCH_PLAIN_NODES; n++)
      {
         // The table is the node's: its name is made of our own number.
         std::string query = "SELECT count(*) FROM idata_" + std::to_string(server.nodeIds[n]);
         sqlite3_stmt *statement = nullptr;
         if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            rows += sqlite3_column_int64(statement, 0);
         sqlite3_finalize(statement);
      }
   }
   sqlite3_close(db);
   return rows;
}
} // namespace

SustainedFigure RunSustainedSender(const ServerSide &server, int seconds)
{
   SustainedFigure figure;
   long long before = StoredRows(server);
   pid_t pid = server.process->pid();
   Counts counts;
   auto start = std::chrono::steady_clock::now();
   auto end = start + std::chrono::seconds(seconds);
   std::vector<std::thread> senders;
   for (int c = 0; c < CONNECTIONS; c++)
      senders.emplace_back(PostUntil, std::cref(server), c % BENCH_PLAIN_NODES, end, &counts);
   while (std::chrono::steady_clock::now() < end)
   {
      figure.peakRssMb = std::max(figure.peakRssMb, ResidentMbOf(pid));
      std::this_thread::sleep_for(std::chrono::seconds(1));
   }
   for (std::thread &sender : senders)
      sender.join();
   figure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   figure.storedInSpan = StoredRows(server) - before;
   figure.answered = counts.answered;
   figure.refused = counts.refused;
   figure.failed = counts.failed;
   auto spanEnd = std::chrono::steady_clock::now();
   WaitUntil(
       [&]
       {
          figure.peakRssMb = std::max(figure.peakRssMb, ResidentMbOf(pid));
          return StoredRows(server) - before >= figure.answered;
       },
       CATCH_UP_WAIT_S * 1000);
   figure.catchUpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - spanEnd).count();
   return figure;
}
