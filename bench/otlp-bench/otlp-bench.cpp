// OTLP metrics ingest on its hot path beside VictoriaMetrics taking the same
// samples through its native import, in one command. Each batch holds one
// gauge point for each of 10,000 series (100 resources of 100 metrics),
// every point a value of an item of the node its resource matches:
//   otlp-proto, otlp-json   wrk POSTs batches to "otlp-backend/v1/metrics"
//                           over 2 and 8 connections
//   handler                 the same protobuf batches parsed and processed
//                           without HTTP, on 2 and 8 threads
//   victoria                wrk POSTs the same samples to /api/v1/import of
//                           victoria-metrics (Debian's package, started in a
//                           folder of its own; it predates OTLP ingest)
// The receiver's figure is the values the items took and passed to the
// database writers (counted by a storage driver), per second and per CPU
// second of the process less its writers' threads; the writers' own rate
// is not part of it. The peer's CPU is its whole process. Five runs
// alternate the sides; the figures are the medians. Goal: protobuf over
// HTTP at least 0.5 of the peer's samples per CPU second.
//   otlp-bench [-r runs] [-d seconds per run] [-b batches per load thread]
#include "bench-core-main.h"
#include "bench-cpu-time.h"
#include "bench-int-options.h"
#include "bench-wrk.h"
#include "otlp-metrics.h"
#include "otlp-server.h"
#include "payloads.h"
#include "restapi-bench/http-call.h"
#include "restapi-bench/peer-process.h"
#include "tunnel-bench/median.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <thread>
#include <vector>

namespace
{
constexpr double RATE_GOAL = 0.5;
constexpr int READY_WAIT_S = 60;
constexpr uint64_t T0 = 1767225600000000000ULL;
constexpr uint64_t SECOND_NS = 1000000000ULL;
const int CONNECTIONS[] = {2, 8};

struct Options
{
   int runs = 5;
   int seconds = 3;
   int batches = 96;
};

struct Figure
{
   double rate = 0;    // samples per second
   double perCpu = 0;  // samples per CPU second
};

// Batches of a load thread carry times no other thread's or run's do, so
// that no item sees one timestamp twice (a run is one case of one round).
uint64_t BatchTime(int run, int thread, int batch, int batches)
{
   return T0 + ((static_cast<uint64_t>(run) * batches + batch) * 16 + thread) * SECOND_NS;
}

uint16_t FreePort()
{
   int s = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t size = sizeof(address);
   uint16_t port = 0;
   if ((bind(s, reinterpret_cast<sockaddr *>(&address), size) == 0) && (getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) == 0))
      port = ntohs(address.sin_port);
   close(s);
   return port;
}

// User and system CPU seconds from a /proc stat file (of a process or a thread).
double StatCpuSeconds(const std::string &path)
{
   std::ifstream stat(path);
   std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
   size_t end = text.rfind(')');
   if (end == std::string::npos)
      return 0;
   // After the command: the state is the 3rd field, utime the 14th, stime the 15th.
   std::istringstream fields(text.substr(end + 2));
   std::string field;
   double ticks = 0;
   for (int n = 3; (n <= 15) && (fields >> field); n++)
      if (n >= 14)
         ticks += std::stod(field);
   return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double PeerCpuSeconds(pid_t pid)
{
   return StatCpuSeconds("/proc/" + std::to_string(pid) + "/stat");
}

// The CPU of the database writers' threads, whose rate is not the figure's.
double WriterCpuSeconds()
{
   double seconds = 0;
   for (const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
   {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name.rfind("DBWriter", 0) == 0)
         seconds += StatCpuSeconds((task.path() / "stat").string());
   }
   return seconds;
}

// The receiver's CPU: the process less its database writers.
double ReceiverCpuSeconds()
{
   return ProcessCpuSeconds() - WriterCpuSeconds();
}

// The wrk script: each load thread reads its own batches and sends them in turn.
bool WriteLoadScript(const std::string &path, const std::vector<std::vector<std::string>> &files, const std::string &urlPath,
                     const std::vector<std::string> &headers)
{
   std::ofstream out(path);
   out << "local files = {\n";
   for (const auto &own : files)
   {
      out << "  {";
      for (const std::string &file : own)
         out << "\"" << file << "\",";
      out << "},\n";
   }
   out << "}\nlocal headers = {}\n";
   for (const std::string &header : headers)
   {
      size_t colon = header.find(':');
      out << "headers[\"" << header.substr(0, colon) << "\"] = \"" << header.substr(colon + 2) << "\"\n";
   }
   out << "local threads = 0\n"
          "function setup(thread)\n"
          "  thread:set(\"number\", threads)\n"
          "  threads = threads + 1\n"
          "end\n"
          "local requests = {}\n"
          "local sent = 0\n"
          "function init(args)\n"
          "  for _, path in ipairs(files[(number % #files) + 1]) do\n"
          "    local f = io.open(path, \"rb\")\n"
          "    requests[#requests + 1] = wrk.format(\"POST\", \""
       << urlPath
       << "\", headers, f:read(\"*a\"))\n"
          "    f:close()\n"
          "  end\n"
          "end\n"
          "function request()\n"
          "  sent = sent + 1\n"
          "  return requests[((sent - 1) % #requests) + 1]\n"
          "end\n";
   return out.good();
}

struct Side
{
   const char *name;
   bool peer;
   bool json;
};

class Bench
{
 public:
   Bench(const Options &options, const OtlpServer &server, PeerProcess &peer, const TemporaryFolder &folder)
       : m_options(options), m_server(server), m_peer(peer), m_folder(folder)
   {
   }

   Figure runHttp(const Side &side, int connections)
   {
      int run = m_runs++;
      int threads = std::min(connections, 2);
      std::vector<std::vector<std::string>> files(threads);
      for (int t = 0; t < threads; t++)
         for (int b = 0; b < m_options.batches; b++)
         {
            std::string path = m_folder.path(("batch-" + std::to_string(t) + "-" + std::to_string(b)).c_str());
            uint64_t time = BatchTime(run, t, b, m_options.batches);
            std::ofstream(path, std::ios::binary) << (side.peer ? ImportBody(time, b) : MetricsBody(side.json, time, b));
            files[t].push_back(path);
         }
      std::vector<std::string> headers;
      if (side.peer)
         headers = {"Content-Type: application/json"};
      else
         headers = {std::string("Content-Type: ") + (side.json ? "application/json" : "application/x-protobuf"),
                    "Authorization: Bearer " + m_server.token};
      std::string script = m_folder.path("load.lua");
      WriteLoadScript(script, files, side.peer ? "/api/v1/import" : "/otlp-backend/v1/metrics", headers);

      WrkRun load;
      load.url = "http://127.0.0.1:" + std::to_string(side.peer ? m_peer.port() : m_server.port) + "/";
      load.seconds = m_options.seconds;
      load.connections = connections;
      load.threads = threads;
      load.script = script;
      uint64_t valuesBefore = CountedValues();
      double cpuBefore = side.peer ? PeerCpuSeconds(m_peer.pid()) : ReceiverCpuSeconds();
      WrkLoad result = RunWrk(load);
      double cpu = (side.peer ? PeerCpuSeconds(m_peer.pid()) : ReceiverCpuSeconds()) - cpuBefore;
      if (result.errors > 0)
         fprintf(stderr, "otlp-bench: %s over %d connections: %ld failed requests\n", side.name, connections, result.errors);
      // Over wrk's own duration: reading the batches before it is not load.
      double sent = result.rate * m_options.seconds * BENCH_BATCH_POINTS;
      double samples = side.peer ? sent : static_cast<double>(CountedValues() - valuesBefore);
      if (!side.peer && (samples > sent * 1.05 + BENCH_BATCH_POINTS * connections))
         fprintf(stderr, "otlp-bench: %s over %d connections: items took %.0f values of %.0f sent\n", side.name, connections, samples, sent);
      return Figure{samples / m_options.seconds, (cpu > 0) ? samples / cpu : 0};
   }

   Figure runHandler(int threads)
   {
      int run = m_runs++;
      std::vector<std::vector<std::string>> bodies(threads);
      for (int t = 0; t < threads; t++)
         for (int b = 0; b < m_options.batches; b++)
            bodies[t].push_back(MetricsBody(false, BatchTime(run, t, b, m_options.batches), b));
      std::atomic<bool> stop{false};
      uint64_t valuesBefore = CountedValues();
      double cpuBefore = ReceiverCpuSeconds();
      auto start = std::chrono::steady_clock::now();
      std::vector<std::thread> workers;
      for (int t = 0; t < threads; t++)
         workers.emplace_back(
             [&, t]
             {
                for (size_t n = 0; !stop.load(); n++)
                {
                   otlp_collector::ExportMetricsServiceRequest request;
                   otlp_collector::ExportMetricsServiceResponse response;
                   const std::string &body = bodies[t][n % bodies[t].size()];
                   request.ParseFromString(body);
                   ProcessOtlpMetricsRequest(request, m_server.userId, L"otlp-bench", &response);
                }
             });
      std::this_thread::sleep_for(std::chrono::seconds(m_options.seconds));
      stop = true;
      for (std::thread &worker : workers)
         worker.join();
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      double cpu = ReceiverCpuSeconds() - cpuBefore;
      double samples = static_cast<double>(CountedValues() - valuesBefore);
      return Figure{samples / wall, (cpu > 0) ? samples / cpu : 0};
   }

 private:
   const Options &m_options;
   const OtlpServer &m_server;
   PeerProcess &m_peer;
   const TemporaryFolder &m_folder;
   int m_runs = 0;
};

bool CheckSides(const OtlpServer &server, const PeerProcess &peer)
{
   uint64_t before = CountedValues();
   HttpCall otlp;
   otlp.method = "POST";
   otlp.url = "http://127.0.0.1:" + std::to_string(server.port) + "/otlp-backend/v1/metrics";
   otlp.headers = {"Content-Type: application/x-protobuf", "Authorization: Bearer " + server.token};
   otlp.body = MetricsBody(false, T0 - SECOND_NS, 0);
   HttpAnswer answer = Call(otlp);
   if ((answer.status != 200) || (CountedValues() - before != BENCH_BATCH_POINTS))
   {
      fprintf(stderr, "otlp-bench: the receiver answered %ld and took %llu of %d values\n", answer.status,
              static_cast<unsigned long long>(CountedValues() - before), BENCH_BATCH_POINTS);
      return false;
   }
   HttpCall import;
   import.method = "POST";
   import.url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/api/v1/import";
   import.body = ImportBody(T0 - SECOND_NS, 0);
   answer = Call(import);
   if (answer.status != 204)
   {
      fprintf(stderr, "otlp-bench: victoria-metrics answered %ld to an import\n", answer.status);
      return false;
   }
   return true;
}

void PrintFigure(const char *name, int width, const std::vector<Figure> &runs)
{
   std::vector<double> rates, perCpu;
   for (const Figure &figure : runs)
   {
      rates.push_back(figure.rate);
      perCpu.push_back(figure.perCpu);
   }
   printf("  %-12s %2d  %12.0f samples/s  %12.0f samples/CPU-s\n", name, width, Median(rates), Median(perCpu));
}

double MedianPerCpu(const std::vector<Figure> &runs)
{
   std::vector<double> values;
   for (const Figure &figure : runs)
      values.push_back(figure.perCpu);
   return Median(values);
}
} // namespace

int BenchMain(int argc, char **argv)
{
   Options options;
   if (!ParseIntOptions(argc, argv, {{'r', &options.runs}, {'d', &options.seconds}, {'b', &options.batches}}))
   {
      fprintf(stderr, "usage: otlp-bench [-r runs] [-d seconds per run] [-b batches per load thread]\n");
      return 2;
   }
   OtlpServer server;
   TemporaryFolder folder("otlp-bench");
   PeerProcess peer;
   uint16_t peerPort = FreePort();
   if (!StartOtlpServer(&server) || !folder.made() ||
       !peer.start({"victoria-metrics", "-storageDataPath=" + folder.path("victoria"), "-httpListenAddr=127.0.0.1:" + std::to_string(peerPort),
                    "-loggerLevel=ERROR"},
                   folder.path("victoria.log"), peerPort) ||
       !WaitUntilAnswering("http://127.0.0.1:" + std::to_string(peerPort) + "/health", READY_WAIT_S))
   {
      fprintf(stderr, "otlp-bench: the sides cannot be started (bash scripts/setup-debian.sh --bench)\n");
      return 1;
   }
   if (!CheckSides(server, peer))
      return 1;

   const Side sides[] = {{"otlp-proto", false, false}, {"otlp-json", false, true}, {"victoria", true, false}};
   std::map<std::pair<std::string, int>, std::vector<Figure>> figures;
   Bench bench(options, server, peer, folder);
   for (int run = 0; run < options.runs; run++)
   {
      // Which side goes first changes from run to run.
      std::vector<const Side *> order = {&sides[0], &sides[1], &sides[2]};
      if (run % 2 == 1)
         std::reverse(order.begin(), order.end());
      for (const Side *side : order)
         for (int connections : CONNECTIONS)
            figures[{side->name, connections}].push_back(bench.runHttp(*side, connections));
      for (int threads : CONNECTIONS)
         figures[{"handler", threads}].push_back(bench.runHandler(threads));
   }

   printf("otlp-bench: %d-point batches over %d series, median of %d runs of %d s (connections or threads)\n", BENCH_BATCH_POINTS,
          BENCH_BATCH_POINTS, options.runs, options.seconds);
   for (const char *name : {"otlp-proto", "otlp-json", "handler", "victoria"})
      for (int width : CONNECTIONS)
         PrintFigure(name, width, figures[{name, width}]);
   bool met = true;
   for (int connections : CONNECTIONS)
   {
      double ratio = MedianPerCpu(figures[{"otlp-proto", connections}]) / std::max(1.0, MedianPerCpu(figures[{"victoria", connections}]));
      printf("  ratio per CPU-s, protobuf / victoria-metrics, %d connections: %.2f (goal %.1f)\n", connections, ratio, RATE_GOAL);
      met = met && (ratio >= RATE_GOAL);
   }
   printf("  goal %s\n", met ? "met" : "missed");
   fflush(stdout);
   peer.stop();
   StopOtlpServer();
   return 0;
}
