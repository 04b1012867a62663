// The web API's object search, history, last values and push under wrk's
// load, each beside Prometheus (or its pushgateway) answering the same
// question on the same series, in one command:
//   search     POST v1/objects/search by part of the name among 100,000
//              objects, beside /api/v1/series with a name regex
//   day        GET .../history, one day of raw one-minute values, beside
//              /api/v1/query_range over the day with a one-minute step
//   month      the same item's 30 days in 1,000 buckets, beside
//              avg_over_time in 1,000 steps
//   last       POST v1/data-collection/current-values of 500 items, beside
//              /api/v1/query of their 500 series
//   push       POST v1/push-data of 1,000 values, beside a push of the same
//              1,000 samples to the pushgateway; each of wrk's threads pushes
//              its own 1,000 items
// Each side's answer is checked once before it is measured. Five runs
// alternate the sides (which one goes first changes from run to run); the
// figures are the medians. Goal: at least the peer's requests per second.
//   restapi-bench [-r runs] [-d seconds per run] [-c connections, at most 24] [-t push threads] [case ...]
// Cases named on the command line run alone.
#include "bench-core-main.h"
#include "bench-dataset.h"
#include "bench-int-options.h"
#include "bench-wrk.h"
#include "http-call.h"
#include "prometheus-peers.h"
#include "server-side.h"
#include "tunnel-bench/median.h"
#include "wrk-script.h"

#include <jansson.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double RATE_GOAL = 1.0;
constexpr int LOAD_THREADS = 4;

struct Options
{
   int runs = 5;
   int seconds = 3;
   // Below the web API's 32 connections per client address, so that a
   // reconnect never meets a slot its closed connection still holds.
   int connections = 16;
   int pushThreads = 4;
};

// How many results an answer holds; -1 when it is not the answer expected.
typedef std::function<int(const json_t *body)> ResultCount;

struct Side
{
   uint16_t port;
   WrkScript script;
   long status;
   ResultCount count;
   int threads;
   int connections;
};

struct Case
{
   const char *name;
   const char *description;
   Side ours;
   Side peer;
};

struct Figures
{
   std::vector<double> rates, p99s;
   long errors = 0;
   bool measured = false;
};

int ArraySize(const json_t *value)
{
   return json_is_array(value) ? static_cast<int>(json_array_size(value)) : -1;
}

int PeerResult(const json_t *body)
{
   return ArraySize(json_object_get(json_object_get(body, "data"), "result"));
}

int PeerSeries(const json_t *body)
{
   return ArraySize(json_object_get(body, "data"));
}

int PeerRangePoints(const json_t *body)
{
   const json_t *result = json_object_get(json_object_get(body, "data"), "result");
   return (ArraySize(result) == 1) ? ArraySize(json_object_get(json_array_get(result, 0), "values")) : -1;
}

int OurValues(const json_t *body)
{
   return ArraySize(json_object_get(body, "values"));
}

std::string UrlEncoded(const std::string &text)
{
   std::string encoded;
   for (unsigned char c : text)
   {
      if (isalnum(c) || (c == '-') || (c == '_') || (c == '.') || (c == '~'))
         encoded += static_cast<char>(c);
      else
      {
         char hex[4];
         snprintf(hex, sizeof(hex), "%%%02X", c);
         encoded += hex;
      }
   }
   return encoded;
}

WrkScript Script(const char *method, const std::vector<std::string> &headers, const std::string &path, const std::string &body = "")
{
   WrkScript script;
   script.method = method;
   script.headers = headers;
   script.requests.push_back({path, body});
   return script;
}

std::string ItemsBody(const std::vector<ItemRef> &items)
{
   std::string body = "{\"items\":[";
   for (int i = 0; i < LAST_VALUE_ITEMS; i++)
      body += std::string(i > 0 ? "," : "") + "{\"objectId\":" + std::to_string(items[i].objectId) +
              ",\"dciId\":" + std::to_string(items[i].dciId) + "}";
   return body + "]}";
}

std::string PushBody(const std::vector<ItemRef> &items)
{
   std::string body = "[";
   for (size_t i = 0; i < items.size(); i++)
      body += std::string(i > 0 ? "," : "") + "{\"objectId\":" + std::to_string(items[i].objectId) +
              ",\"dciId\":" + std::to_string(items[i].dciId) + ",\"value\":" + std::to_string(i % 97) + "}";
   return body + "]";
}

std::string PushSamples()
{
   std::string body = "# TYPE bench_pushed gauge\n";
   for (int i = 0; i < PUSH_ELEMENTS; i++)
      body += "bench_pushed{item=\"pushed-" + std::to_string(i) + "\"} " + std::to_string(i % 97) + "\n";
   return body;
}

std::vector<Case> MakeCases(const ServerSide &server, const PrometheusPeers &peers, int64_t end, const Options &options)
{
   const std::vector<std::string> json = {"Authorization: Bearer " + server.token, "Content-Type: application/json"};
   const std::vector<std::string> bearer = {"Authorization: Bearer " + server.token};
   const uint16_t prometheus = peers.prometheus.port();
   const std::string history = "/v1/objects/" + std::to_string(server.history.objectId) + "/data-collection/" +
                               std::to_string(server.history.dciId) + "/history?tier=raw&timeTo=" + std::to_string(end);
   const int64_t month = HISTORY_DAYS * DAY_S, step = month / BUCKETED_POINTS;
   auto get = [&](uint16_t port, const std::vector<std::string> &headers, const std::string &path, long status, ResultCount count)
   { return Side{port, Script("GET", headers, path), status, count, LOAD_THREADS, options.connections}; };

   std::vector<Case> cases;
   std::string search = std::string("{__name__=\"bench_object\",name=~\"(?i).*") + SEARCH_TERM + ".*\"}";
   cases.push_back({"search", "object search by name, 100,000 objects",
                    {server.port, Script("POST", json, "/v1/objects/search", std::string("{\"name\":\"") + SEARCH_TERM + "\"}"), 200, ArraySize,
                     LOAD_THREADS, options.connections},
                    get(prometheus, {}, "/api/v1/series?match[]=" + UrlEncoded(search), 200, PeerSeries)});
   cases.push_back({"day", "one day of raw values",
                    get(server.port, bearer, history + "&timeFrom=" + std::to_string(end - DAY_S), 200, OurValues),
                    get(prometheus, {},
                        "/api/v1/query_range?query=bench_history&start=" + std::to_string(end - DAY_S) + "&end=" + std::to_string(end) +
                            "&step=" + std::to_string(MINUTE_S),
                        200, PeerRangePoints)});
   cases.push_back({"month", "30 days in 1,000 buckets",
                    get(server.port, bearer,
                        history + "&timeFrom=" + std::to_string(end - month) + "&maxDataPoints=" + std::to_string(BUCKETED_POINTS), 200,
                        OurValues),
                    get(prometheus, {},
                        "/api/v1/query_range?query=" + UrlEncoded("avg_over_time(bench_history[" + std::to_string(step) + "s])") +
                            "&start=" + std::to_string(end - month) + "&end=" + std::to_string(end) + "&step=" + std::to_string(step),
                        200, PeerRangePoints)});
   cases.push_back({"last", "last values of 500 items",
                    {server.port, Script("POST", json, "/v1/data-collection/current-values", ItemsBody(server.pushSets[0])), 200, OurValues,
                     LOAD_THREADS, options.connections},
                    get(prometheus, {}, "/api/v1/query?query=bench_last&time=" + std::to_string(end), 200, PeerResult)});

   // One request for each of wrk's threads, filled below.
   Side push{server.port, {"POST", json, {}}, 204, nullptr, options.pushThreads, options.pushThreads};
   Side gateway{peers.pushgateway.port(), {"POST", {"Content-Type: text/plain; version=0.0.4"}, {}}, 200, nullptr, options.pushThreads,
                options.pushThreads};
   std::string samples = PushSamples();
   for (int set = 0; set < options.pushThreads; set++)
   {
      push.script.requests.push_back({"/v1/push-data", PushBody(server.pushSets[set])});
      gateway.script.requests.push_back({"/metrics/job/bench/set/" + std::to_string(set), samples});
   }
   cases.push_back({"push", "push of 1,000 values", push, gateway});
   return cases;
}

std::string Url(const Side &side)
{
   return "http://127.0.0.1:" + std::to_string(side.port) + side.script.requests[0].path;
}

// The side's first request answered as expected; prints what it answered.
bool Check(const char *caseName, const char *sideName, const Side &side)
{
   HttpCall call;
   call.method = side.script.method;
   call.url = Url(side);
   call.headers = side.script.headers;
   call.body = side.script.requests[0].body;
   HttpAnswer answer = Call(call);
   int count = 0;
   if ((answer.status == side.status) && (side.count != nullptr))
   {
      json_t *body = json_loads(answer.body.c_str(), 0, nullptr);
      count = side.count(body);
      json_decref(body);
   }
   bool good = (answer.status == side.status) && (count >= 0);
   if (good && (side.count != nullptr))
      printf("  %s %s: status %ld, %d results in %zu bytes\n", caseName, sideName, answer.status, count, answer.body.size());
   else if (good)
      printf("  %s %s: status %ld\n", caseName, sideName, answer.status);
   else
      printf("  %s %s: status %ld (expected %ld), not measured: %.200s\n", caseName, sideName, answer.status, side.status, answer.body.c_str());
   return good;
}

void Measure(const Side &side, const std::string &scriptPath, const Options &options, Figures *figures)
{
   WrkRun run;
   run.url = Url(side);
   run.seconds = options.seconds;
   run.connections = side.connections;
   run.threads = side.threads;
   run.script = scriptPath;
   WrkLoad load = RunWrk(run);
   figures->rates.push_back(load.rate);
   figures->p99s.push_back(load.p99);
   figures->errors += load.errors;
}

std::string LoadAverage()
{
   FILE *f = fopen("/proc/loadavg", "r");
   char text[64] = "";
   if ((f == nullptr) || (fgets(text, sizeof(text), f) == nullptr))
      text[0] = 0;
   if (f != nullptr)
      fclose(f);
   std::string load(text);
   return load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
}

bool Named(const char *name, int count, char **names)
{
   return std::find_if(names, names + count, [name](const char *n) { return strcmp(n, name) == 0; }) != names + count;
}

void PrintSummary(const std::vector<Case> &cases, const std::vector<Figures> &ours, const std::vector<Figures> &peers, const Options &options)
{
   printf("restapi-bench, median of %d runs of %d s, load average %s:\n", options.runs, options.seconds, LoadAverage().c_str());
   for (size_t c = 0; c < cases.size(); c++)
   {
      double rate = Median(ours[c].rates), peerRate = Median(peers[c].rates);
      printf("  %-6s %s:\n", cases[c].name, cases[c].description);
      if (peers[c].measured)
         printf("    peer %.0f req/s, p99 %.2f ms (%ld failed)\n", peerRate, Median(peers[c].p99s), peers[c].errors);
      if (!ours[c].measured)
      {
         printf("    web API not measured (its answer is not yet the one expected)\n");
         continue;
      }
      printf("    web API %.0f req/s, p99 %.2f ms (%ld failed)\n", rate, Median(ours[c].p99s), ours[c].errors);
      if (peers[c].measured && (peerRate > 0))
         printf("    ratio %.2f (goal >= %.1f) %s\n", rate / peerRate, RATE_GOAL, (rate >= RATE_GOAL * peerRate) ? "met" : "missed");
   }
}
} // namespace

int BenchMain(int argc, char **argv)
{
   // Each run's line as it comes, also into a file.
   setvbuf(stdout, nullptr, _IOLBF, 0);
   Options options;
   if (!ParseIntOptions(argc, argv,
                        {{'r', &options.runs}, {'d', &options.seconds}, {'c', &options.connections}, {'t', &options.pushThreads}}) ||
       (options.connections > 24))
   {
      fprintf(stderr, "usage: restapi-bench [-r runs] [-d seconds per run] [-c connections, at most 24] [-t push threads] [case ...]\n");
      return 1;
   }
   if (system("command -v wrk >/dev/null") != 0)
   {
      fprintf(stderr, "restapi-bench: wrk is not installed (bash scripts/setup-debian.sh --bench)\n");
      return 1;
   }
   const int64_t end = HistoryEnd(time(nullptr));
   PrometheusPeers peers;
   ServerSide server;
   if (!StartPrometheusPeers(&peers, end) || !StartServerSide(&server, end, options.pushThreads))
      return 1;

   std::vector<Case> cases = MakeCases(server, peers, end, options);
   if (optind < argc)
      cases.erase(std::remove_if(cases.begin(), cases.end(), [&](const Case &c) { return !Named(c.name, argc - optind, argv + optind); }),
                  cases.end());
   std::vector<Figures> ours(cases.size()), theirs(cases.size());
   std::vector<std::string> ourScripts, peerScripts;
   printf("restapi-bench: load average %s; checking each side's answer\n", LoadAverage().c_str());
   for (size_t c = 0; c < cases.size(); c++)
   {
      ourScripts.push_back(peers.folder.path((std::string(cases[c].name) + "-ours.lua").c_str()));
      peerScripts.push_back(peers.folder.path((std::string(cases[c].name) + "-peer.lua").c_str()));
      ours[c].measured = Check(cases[c].name, "web API", cases[c].ours) && WriteWrkScript(ourScripts[c], cases[c].ours.script);
      theirs[c].measured = Check(cases[c].name, "peer", cases[c].peer) && WriteWrkScript(peerScripts[c], cases[c].peer.script);
   }
   for (int run = 0; run < options.runs; run++)
   {
      for (size_t c = 0; c < cases.size(); c++)
      {
         bool oursFirst = (run % 2 == 0);
         for (int turn = 0; turn < 2; turn++)
         {
            bool ourTurn = (turn == 0) == oursFirst;
            Figures &figures = ourTurn ? ours[c] : theirs[c];
            if (figures.measured)
               Measure(ourTurn ? cases[c].ours : cases[c].peer, ourTurn ? ourScripts[c] : peerScripts[c], options, &figures);
         }
         printf("run %d %-6s web API %s, peer %s\n", run + 1, cases[c].name,
                ours[c].measured ? (std::to_string(static_cast<long>(ours[c].rates.back())) + " req/s").c_str() : "-",
                theirs[c].measured ? (std::to_string(static_cast<long>(theirs[c].rates.back())) + " req/s").c_str() : "-");
      }
   }
   PrintSummary(cases, ours, theirs, options);
   PrintWriterBacklog();
   StopServerSide();
   long errors = 0;
   for (size_t c = 0; c < cases.size(); c++)
      errors += ours[c].errors + theirs[c].errors;
   return (errors == 0) ? 0 : 1;
}
