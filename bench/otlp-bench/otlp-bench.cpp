// OTLP metrics ingest on the real server beside Prometheus taking the same
// samples by remote write, in one command. The server is the build's
// orvaned loaded from its database (server-side.h); Prometheus is Debian's,
// started with its remote write receiver in a folder of its own. Both are
// pinned to the same processors (-p, 10,11 unless given); the client's
// threads run on the other processors, one keep-alive connection each.
//   plain      requests of 1,000 gauge points, each for one of 8 nodes of
//              1,000 plain items, over 1 and 8 connections; Prometheus gets
//              the same samples (8,000 series) as remote write requests
//   prototype  requests of 1,000 series of one metric on one node, each
//              series' item made from a prototype beforehand, over 1
//              connection, against the plain case over 1 connection
// A run posts its requests and then polls until the last of them is
// readable (the server: the values in its database; Prometheus: a query);
// its figures are points a second over that span, the side's CPU per
// point (its whole process: the server's database writers count) and the
// 99th percentile of a request's answer. Five runs alternate which side
// goes first; the figures are the medians. Last, the server's data writer's
// CPU per row over the plain runs against a raw SQLite insert of as many
// of the same rows (raw-insert.h).
// With -s, instead, the sustained sender of sustained.h for that many
// seconds: answered and stored points a second side by side, and the
// server's peak memory (goals: stored ≥ 0.8 of answered, memory bounded),
// the writer's long commits, and on SQLite its write-ahead log's size.
// With -d the server runs on an empty PostgreSQL database
// ("server,database,login") instead of SQLite, and with -l single on the
// single tables instead of a table for each node (the raw insert is
// SQLite's per-object case and then left out).
//   otlp-bench [-r runs] [-n rounds of 8 requests a run] [-p processors] [-s seconds]
//              [-d server,database,login] [-l single|object]
#include "bench-cpu-time.h"
#include "payloads.h"
#include "poster.h"
#include "raw-insert.h"
#include "restapi-bench/http-call.h"
#include "restapi-bench/peer-process.h"
#include "server-side.h"
#include "sustained.h"
#include "tunnel-bench/median.h"
#include "wait-until.h"

#include <curl/curl.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double RATE_GOAL = 1.0;
constexpr double CPU_GOAL = 2.0;
constexpr double PROTOTYPE_GOAL = 0.5;
constexpr int READY_WAIT_S = 60;
constexpr int STORED_WAIT_S = 300;
const char *const WRITER_THREAD = "DBWriter/IData";
const int CONNECTIONS[] = {1, 8};

struct Options
{
   int runs = 5;
   int rounds = 50;
   std::string processors = "10,11";
   int sustainedSeconds = 0;
   ServerDatabase database;
   bool singleTable = false;
};

struct Figure
{
   double rate = 0;        // points a second
   double cpuPerPoint = 0; // seconds
   double p99 = 0;         // seconds
   double writerCpu = 0;   // seconds of the server's data writer
};

// The CPU of the process' threads of that name.
double ThreadsCpuSeconds(pid_t pid, const std::string &name)
{
   double seconds = 0;
   std::error_code error;
   for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
   {
      std::ifstream comm(task.path() / "comm");
      std::string taskName;
      std::getline(comm, taskName);
      if (taskName == name)
         seconds += StatFileCpuSeconds((task.path() / "stat").string());
   }
   return seconds;
}

// The processors of the list "a,b,c-d".
std::vector<int> ProcessorList(const std::string &text)
{
   std::vector<int> list;
   std::stringstream parts(text);
   std::string part;
   while (std::getline(parts, part, ','))
   {
      size_t dash = part.find('-');
      int first = atoi(part.c_str()), last = (dash == std::string::npos) ? first : atoi(part.c_str() + dash + 1);
      for (int p = first; p <= last; p++)
         list.push_back(p);
   }
   return list;
}

// The client keeps off the sides' processors, on those it was started on
// (taskset); the raw insert runs on the sides'.
void PinThread(const std::string &processors, bool onThem)
{
   cpu_set_t set;
   CPU_ZERO(&set);
   if (!onThem)
      sched_getaffinity(0, sizeof(set), &set);
   for (int p : ProcessorList(processors))
      onThem ? CPU_SET(p, &set) : CPU_CLR(p, &set);
   if (CPU_COUNT(&set) > 0)
      sched_setaffinity(0, sizeof(set), &set);
}

class PrometheusSide
{
 public:
   TemporaryFolder folder{"otlp-bench-prometheus"};
   PeerProcess process;

   bool start(const std::string &processors)
   {
      std::string config = folder.path("prometheus.yml");
      std::ofstream(config) << "global:\n  scrape_interval: 1h\n";
      return folder.made() &&
             process.start({"taskset", "-c", processors, "prometheus", "--config.file=" + config,
                            "--storage.tsdb.path=" + folder.path("data"), "--web.listen-address=127.0.0.1:0",
                            "--web.enable-remote-write-receiver"},
                           folder.path("prometheus.log")) &&
             WaitUntilAnswering(url("/-/ready"), READY_WAIT_S);
   }

   std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(process.port()) + path; }

   // Whether the node's last metric reads back with the time.
   bool holds(int node, int64_t timeMs) const
   {
      std::string query = "timestamp(bench_metric_" + std::to_string(BENCH_POINTS - 1) + "{host_name=\"" + BenchNodeName(node) + "\"})";
      char *escaped = curl_easy_escape(nullptr, query.c_str(), static_cast<int>(query.size()));
      HttpCall call;
      call.url = url("/api/v1/query?query=" + std::string(escaped) + "&time=" + std::to_string(timeMs / 1000));
      curl_free(escaped);
      HttpAnswer answer = Call(call);
      return (answer.status == 200) && (answer.body.find("\"" + std::to_string(timeMs / 1000) + "\"]") != std::string::npos);
   }
};

class Bench
{
 public:
   Bench(ServerSide &server, PrometheusSide &prometheus)
       : m_server(server), m_prometheus(prometheus),
         m_t0Ms((std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() - 3000) *
                1000)
   {
   }

   // A round's time, one second after the last round's, so that no item or
   // series sees a time twice; within Prometheus' window for appends.
   int64_t roundTime(int round) const { return m_t0Ms + static_cast<int64_t>(round) * 1000; }

   Figure plain(bool peer, int connections, int rounds)
   {
      int first = m_round;
      m_round += rounds;
      std::vector<std::string> bodies;
      for (int r = first; r < first + rounds; r++)
         for (int n = 0; n < BENCH_PLAIN_NODES; n++)
            bodies.push_back(peer ? RemoteWriteBody(n, roundTime(r), r) : PlainPointsBody(n, roundTime(r) * 1000000, r));
      int64_t last = roundTime(first + rounds - 1);
      auto stored = [&, peer, last]
      {
         for (int n = 0; n < BENCH_PLAIN_NODES; n++)
            if (peer ? !m_prometheus.holds(n, last) : (StoredValues(m_server, m_server.nodeIds[n], m_server.lastItemIds[n], last) != 1))
               return false;
         return true;
      };
      Figure figure = measure(peer, connections, bodies, stored);
      if (!peer)
      {
         writerCpu += figure.writerCpu;
         writtenRounds += rounds;
      }
      return figure;
   }

   Figure prototype(int rounds)
   {
      int first = m_round;
      m_round += rounds;
      std::vector<std::string> bodies;
      for (int r = first; r < first + rounds; r++)
         bodies.push_back(SeriesPointsBody(roundTime(r) * 1000000, r));
      int64_t last = roundTime(first + rounds - 1);
      auto stored = [&, last] { return StoredValues(m_server, m_server.nodeIds.back(), 0, last) == BENCH_POINTS; };
      return measure(false, 1, bodies, stored);
   }

   // The server's data writer over the plain runs.
   double writerCpu = 0;
   int writtenRounds = 0;

 private:
   Figure measure(bool peer, int connections, const std::vector<std::string> &bodies, const std::function<bool()> &stored)
   {
      PostLoad load;
      if (peer)
      {
         load.url = m_prometheus.url("/api/v1/write");
         load.headers = {"Content-Type: application/x-protobuf", "Content-Encoding: snappy", "X-Prometheus-Remote-Write-Version: 0.1.0"};
         load.expectedStatus = 204;
      }
      else
      {
         load.url = "http://127.0.0.1:" + std::to_string(m_server.endpoint.port) + "/otlp-backend/v1/metrics";
         load.headers = {"Content-Type: application/x-protobuf", "Authorization: Bearer " + m_server.token};
         load.retryStatus = 503;
      }
      load.connections.resize(connections);
      for (size_t i = 0; i < bodies.size(); i++)
         load.connections[i % connections].push_back(&bodies[i]);
      pid_t pid = peer ? m_prometheus.process.pid() : m_server.process->pid();
      double cpuBefore = ProcessCpuSecondsOf(pid), writerBefore = ThreadsCpuSeconds(pid, WRITER_THREAD);
      auto start = std::chrono::steady_clock::now();
      PostResult result = RunPosts(load);
      if (!WaitUntil(stored, STORED_WAIT_S * 1000))
         fprintf(stderr, "otlp-bench: %s did not store the last points\n", peer ? "prometheus" : "orvaned");
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      double cpu = ProcessCpuSecondsOf(pid) - cpuBefore;
      double writer = ThreadsCpuSeconds(pid, WRITER_THREAD) - writerBefore;
      if (result.failures > 0)
         fprintf(stderr, "otlp-bench: %s over %d connections: %d failed requests\n", peer ? "prometheus" : "orvaned", connections,
                 result.failures);
      if (result.refused > 0)
         fprintf(stderr, "otlp-bench: %s over %d connections: %d requests refused (503) and sent again\n", peer ? "prometheus" : "orvaned",
                 connections, result.refused);
      double points = static_cast<double>(bodies.size()) * BENCH_POINTS;
      return Figure{points / seconds, cpu / points, Percentile(result.latencies, 0.99), writer};
   }

   ServerSide &m_server;
   PrometheusSide &m_prometheus;
   int64_t m_t0Ms;
   int m_round = 0;
};

Figure MedianFigure(const std::vector<Figure> &runs)
{
   std::vector<double> rates, cpu, p99;
   for (const Figure &figure : runs)
   {
      rates.push_back(figure.rate);
      cpu.push_back(figure.cpuPerPoint);
      p99.push_back(figure.p99);
   }
   return Figure{Median(rates), Median(cpu), Median(p99)};
}

void PrintFigure(const char *name, int connections, const Figure &figure)
{
   printf("  %-10s %d  %10.0f points/s  %7.2f us CPU/point  p99 %7.1f ms\n", name, connections, figure.rate, figure.cpuPerPoint * 1e6,
          figure.p99 * 1e3);
}

void PrintSustained(const SustainedFigure &f)
{
   double answered = static_cast<double>(f.answered) / f.seconds, stored = static_cast<double>(f.storedInSpan) / f.seconds;
   printf("otlp-bench: sustained sender, %d connections for %.0f s\n", 8, f.seconds);
   printf("  answered %.0f points/s, refused (503) %.0f points/s, %lld failed requests\n", answered,
          static_cast<double>(f.refused) / f.seconds, f.failed);
   printf("  stored %.0f points/s in the span: %.2f of answered (goal 0.8); %lld points queued at its end, stored %.1f s later\n",
          stored, stored / answered, f.answered - f.storedInSpan, f.catchUpSeconds);
   printf("  server's peak resident memory %.0f MB\n", f.peakRssMb);
   printf("  commits of %d ms or more: %lld, the longest %.0f ms\n", BENCH_LONG_STATEMENT_MS, f.longCommits, f.longestCommitMs);
   if (f.log.usedPeakMbEach10s.empty())
      return;
   printf("  write-ahead log: %.1f MB in use at most, peak of each 10 s:", f.log.usedPeakMb);
   for (double mb : f.log.usedPeakMbEach10s)
      printf(" %.1f", mb);
   printf("; started over %lld times; file %.1f MB at most, %.1f MB at the end\n", f.log.restarts, f.log.filePeakMb, f.log.fileEndMb);
}

bool ParseOptions(int argc, char **argv, Options *options)
{
   int ch;
   while ((ch = getopt(argc, argv, "r:n:p:s:d:l:")) != -1)
   {
      switch (ch)
      {
      case 'r':
         options->runs = std::max(1, atoi(optarg));
         break;
      case 'n':
         options->rounds = std::max(1, atoi(optarg));
         break;
      case 'p':
         options->processors = optarg;
         break;
      case 's':
         options->sustainedSeconds = std::max(1, atoi(optarg));
         break;
      case 'd':
         if (!PostgresDatabase(optarg, &options->database))
            return false;
         break;
      case 'l':
         if ((strcmp(optarg, "single") != 0) && (strcmp(optarg, "object") != 0))
            return false;
         options->singleTable = (strcmp(optarg, "single") == 0);
         break;
      default:
         return false;
      }
   }
   return !ProcessorList(options->processors).empty();
}
} // namespace

int main(int argc, char **argv)
{
   Options options;
   if (!ParseOptions(argc, argv, &options))
   {
      fprintf(stderr, "usage: otlp-bench [-r runs] [-n rounds of 8 requests a run] [-p processors] [-s seconds] "
                      "[-d server,database,login] [-l single|object]\n");
      return 2;
   }
   curl_global_init(CURL_GLOBAL_ALL);
   PinThread(options.processors, false);
   ServerSide server;
   PrometheusSide prometheus;
   if (!StartServerSide(&server, options.processors, options.database, options.singleTable) || !prometheus.start(options.processors))
   {
      fprintf(stderr, "otlp-bench: the sides cannot be started (bash scripts/setup-debian.sh --bench)\n");
      return 1;
   }
   Bench bench(server, prometheus);
   // Not measured: Prometheus makes its series and the server its instance
   // items, and every side's first answers warm up.
   bench.plain(true, 8, 2);
   bench.plain(false, 8, 2);
   bench.prototype(2);
   if (options.sustainedSeconds > 0)
   {
      PrintSustained(RunSustainedSender(server, options.sustainedSeconds));
      prometheus.process.stop();
      StopServerSide(&server);
      return 0;
   }

   std::map<std::pair<std::string, int>, std::vector<Figure>> figures;
   for (int run = 0; run < options.runs; run++)
   {
      bool peerFirst = (run % 2 == 1);
      for (int connections : CONNECTIONS)
         for (bool peer : {peerFirst, !peerFirst})
            figures[{peer ? "prometheus" : "plain", connections}].push_back(bench.plain(peer, connections, options.rounds));
      figures[{"prototype", 1}].push_back(bench.prototype(options.rounds));
   }

   printf("otlp-bench: %d-point requests, %d rounds of %d a run, median of %d runs, sides on processors %s\n", BENCH_POINTS, options.rounds,
          BENCH_PLAIN_NODES, options.runs, options.processors.c_str());
   std::map<std::pair<std::string, int>, Figure> medians;
   for (const auto &entry : figures)
   {
      medians[entry.first] = MedianFigure(entry.second);
      PrintFigure(entry.first.first.c_str(), entry.first.second, medians[entry.first]);
   }
   bool met = true;
   for (int connections : CONNECTIONS)
   {
      const Figure &ours = medians[{"plain", connections}], &peer = medians[{"prometheus", connections}];
      double rate = ours.rate / peer.rate, cpu = ours.cpuPerPoint / peer.cpuPerPoint;
      printf("  %d connections: points/s %.2f of Prometheus' (goal %.1f at 8), CPU per point %.2f x (goal %.1f)\n", connections, rate,
             RATE_GOAL, cpu, CPU_GOAL);
      if (connections == 8)
         met = met && (rate >= RATE_GOAL) && (cpu <= CPU_GOAL);
   }
   double prototypeRatio = medians[{"prototype", 1}].rate / medians[{"plain", 1}].rate;
   printf("  through a prototype: %.2f of the plain rate at 1 connection (goal %.1f)\n", prototypeRatio, PROTOTYPE_GOAL);
   met = met && (prototypeRatio >= PROTOTYPE_GOAL);
   printf("  goals %s\n", met ? "met" : "missed");
   if ((options.database.kind != "sqlite") || options.singleTable)
   {
      prometheus.process.stop();
      StopServerSide(&server);
      return 0;
   }
   // With the server idle, on its processors, as many rows as it wrote.
   PinThread(options.processors, true);
   TemporaryFolder scratch("otlp-bench-raw");
   RawInsertCost raw = MeasureRawInsert(server.store.sqliteFile, server.nodeIds[0], scratch.path("raw.db"), bench.writtenRounds);
   double writerPerRow = bench.writerCpu / (static_cast<double>(bench.writtenRounds) * BENCH_PLAIN_NODES * BENCH_POINTS);
   printf("  data writer %.2f us CPU/row, raw SQLite insert of the same rows %.2f us CPU/row (%.2f us wall): %.2f x\n", writerPerRow * 1e6,
          raw.cpuPerRow * 1e6, raw.wallPerRow * 1e6, writerPerRow / raw.cpuPerRow);
   fflush(stdout);
   prometheus.process.stop();
   StopServerSide(&server);
   return 0;
}
