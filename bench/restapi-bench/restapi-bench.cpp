// The web API of the real server beside Prometheus answering the same
// question on the same points, under wrk's load at 1 and at 8 connections,
// in one command:
//   day        GET .../history, one day of raw one-minute values (1,441),
//              beside /api/v1/query_range over the day with a one-minute step
//   month      the one-minute item's 30 days (43,200 stored points) in 1,000
//              buckets, beside avg_over_time in 1,000 steps
//   sparse     the same over an item of 9,793 stored points
//   last       POST v1/data-collection/current-values of 500 items, beside
//              /api/v1/query of their 500 series
//   search     POST v1/objects/search by part of the name among 20,000
//              objects, beside /api/v1/series with a name regex
//   create     POST .../data-collection/configuration of one item on the
//              collector of the 500 last-value items, beside POST v1/objects
//              of one container, one at a time (no Prometheus side)
// Both answers are read first and held equal in content (times, values,
// names); a case whose answers differ is not measured. Five runs alternate
// the sides (which one goes first changes from run to run); the figures are
// the medians of requests a second, p99 and CPU per request, the server's
// and Prometheus' CPU read from /proc around each run. Both servers are
// pinned to the same processors, wrk to others.
// With -p the server on an empty PostgreSQL database ("server,database,login")
// answers the history cases (day, month, sparse) beside the server on SQLite
// in its place of Prometheus, the answers held equal; the CPU figures are the
// servers' own, not PostgreSQL's.
//   restapi-bench [-r runs] [-d seconds per run] [-s server processors] [-l load processors] [-p server,database,login] [case ...]
// Cases named on the command line run alone.
#include "bench-dataset.h"
#include "bench-wrk.h"
#include "creation-runs.h"
#include "http-call.h"
#include "prometheus-peers.h"
#include "server-side.h"
#include "tunnel-bench/median.h"
#include "wrk-script.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <map>
#include <sched.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Both goals are ratios to the peer: at least its request rate, and at most 1.5 times its CPU a
// request.
constexpr double RATE_GOAL = 1.0;
constexpr double CPU_GOAL = 1.5;
constexpr int CONNECTIONS[] = {1, 8};
constexpr int CREATIONS_PER_RUN = 200;

struct Options
{
   int runs = 5;
   int seconds = 3;
   std::string serverProcessors = "8,9";
   std::string loadProcessors = "14";
   std::string postgres;
};

// The names the figures give the two sides.
struct SideNames
{
   const char *ours;
   const char *peer;
};

// Where one side listens and what it is asked. Check sends the script's first request once, and
// wrk then runs the script under load, so what is compared is what is measured.
struct Side
{
   uint16_t port;
   WrkScript script;
};

// What differs between the two answers; empty when they hold the same.
typedef std::function<std::string(const json_t *ours, const json_t *peer)> Comparison;

// One question put to both sides. The name selects the case on the command line and also begins
// the file names of its two wrk scripts.
struct Case
{
   const char *name;
   const char *description;
   Side ours;
   Side peer;
   Comparison compare;
};

// One side of one case at one connection count. The vectors get one entry a run for the medians,
// while errors adds up over the runs.
struct Figures
{
   std::vector<double> rates, p99s, cpus;
   long errors = 0;
};

// Owns one jansson reference. json is null when the text does not parse, which the comparisons
// bear because jansson's getters accept null. It must not be copied, or the reference would be
// released twice.
struct Document
{
   json_t *json;
   explicit Document(const std::string &text) : json(json_loads(text.c_str(), 0, nullptr)) {}
   ~Document() { json_decref(json); }
};

cpu_set_t ProcessorSet(const std::string &list)
{
   cpu_set_t set;
   CPU_ZERO(&set);
   // For "8,9" the first round reads "8" and moves past the comma to 2; the second finds no comma,
   // reads "9" to the end and sets the position to the size, which ends the loop. An empty list
   // gives an empty set.
   for (size_t at = 0; at < list.size();)
   {
      size_t end = list.find(',', at);
      CPU_SET(atoi(list.substr(at, end - at).c_str()), &set);
      at = (end == std::string::npos) ? list.size() : end + 1;
   }
   return set;
}

// Every thread the process has now; the threads it makes later inherit it.
bool PinProcess(pid_t pid, const std::string &processors)
{
   cpu_set_t set = ProcessorSet(processors);
   DIR *tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
   if (tasks == nullptr)
      return false;
   bool pinned = true;
   while (dirent *task = readdir(tasks))
      if (task->d_name[0] != '.')
         pinned = (sched_setaffinity(atoi(task->d_name), sizeof(set), &set) == 0) && pinned;
   closedir(tasks);
   return pinned;
}

// User and system CPU seconds of the process.
double CpuSeconds(pid_t pid)
{
   FILE *f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
   if (f == nullptr)
      return 0;
   char text[1024];
   size_t length = fread(text, 1, sizeof(text) - 1, f);
   fclose(f);
   text[length] = 0;
   // The fields after the command name, which may hold spaces: state is field 3, utime 14, stime 15.
   const char *p = strrchr(text, ')');
   unsigned long utime = 0, stime = 0;
   // p + 2 steps over the parenthesis and the space to the state. One skipped character and ten
   // skipped numbers cover fields 3 to 13, so the two that are kept are fields 14 and 15.
   if ((p == nullptr) || (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2))
      return 0;
   // The kernel counts in clock ticks: at 100 ticks a second, 250 ticks are 2.5 s.
   return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Keeps the characters a URL may hold unescaped and writes every other byte as a percent sign and
// two hex digits, so "{" becomes "%7B". The loop variable is unsigned because isalnum must not be
// given a negative value.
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

// The text has to match the server's timestamps character for character, as CompareRows compares
// strings. Stored times are whole seconds, hence the fixed ".000"; 86400 gives
// "1970-01-02T00:00:00.000Z".
std::string IsoTime(int64_t seconds)
{
   time_t t = static_cast<time_t>(seconds);
   tm parts;
   gmtime_r(&t, &parts);
   char text[32];
   strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S.000Z", &parts);
   return text;
}

// Averages summed in a different order may differ in their last digits. The tolerance is relative
// above 1 and absolute below it: around 96 it is 9.6e-8.
bool SameNumber(double a, double b)
{
   return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a));
}

// Prometheus sends sample values as strings ("42") and the server may send numbers or strings;
// both come out as a double. A missing value counts as 0.
double NumberOf(const json_t *value)
{
   return json_is_string(value) ? atof(json_string_value(value)) : json_number_value(value);
}

// A missing member becomes an empty text, so callers can build a std::string from the result
// without a null check.
const char *TextOf(const json_t *object, const char *member)
{
   const char *text = json_string_value(json_object_get(object, member));
   return (text != nullptr) ? text : "";
}

// The peer's single series of a range query: [[time, "value"], ...] oldest first.
const json_t *PeerRange(const json_t *peer)
{
   const json_t *result = json_object_get(json_object_get(peer, "data"), "result");
   // Anything but exactly one series gives null, which CompareRows reports as a difference in
   // counts.
   return (json_array_size(result) == 1) ? json_object_get(json_array_get(result, 0), "values") : nullptr;
}

// Our rows newest first against the peer's oldest first; the peer's time
// of row i is ours plus the offset (a bucket's start against its window's end).
std::string CompareRows(const json_t *ours, const json_t *peer, const char *valueMember, int64_t offset)
{
   const json_t *rows = json_object_get(ours, "values"), *points = PeerRange(peer);
   size_t count = json_array_size(rows);
   // Two empty answers do not pass as equal: a count of 0 is a difference too.
   if ((count == 0) || (points == nullptr) || (json_array_size(points) != count))
      return "counts differ: " + std::to_string(count) + " against " + std::to_string(json_array_size(points));
   for (size_t i = 0; i < count; i++)
   {
      // Index i runs from the oldest point. With 1,441 rows, i = 0 pairs our row 1440, the last,
      // with the peer's first.
      const json_t *row = json_array_get(rows, count - 1 - i), *point = json_array_get(points, i);
      int64_t peerTime = static_cast<int64_t>(json_number_value(json_array_get(point, 0)));
      // For buckets the offset is 2,592 s: the peer's average stamped T + 2592 covers the bucket
      // that our row stamps T. Raw rows use offset 0.
      if (IsoTime(peerTime - offset) != TextOf(row, "timestamp") ||
          !SameNumber(NumberOf(json_object_get(row, valueMember)), NumberOf(json_array_get(point, 1))))
         return "row " + std::to_string(i) + " differs: " + TextOf(row, "timestamp") + " against " + IsoTime(peerTime - offset);
   }
   return "";
}

std::string CompareLastValues(const json_t *ours, const json_t *peer)
{
   std::map<std::string, double> peerValues;
   size_t i;
   json_t *entry;
   // Indexed by the item label, so the order of the peer's series does not matter. Element 1 of a
   // sample is its value; element 0 is the time.
   json_array_foreach(json_object_get(json_object_get(peer, "data"), "result"), i, entry)
      peerValues[TextOf(json_object_get(entry, "metric"), "item")] = NumberOf(json_array_get(json_object_get(entry, "value"), 1));
   const json_t *values = json_object_get(ours, "values");
   // The map holds a repeated label once, so a duplicate on the peer's side shows up here as a
   // count below 500.
   if ((json_array_size(values) != LAST_VALUE_ITEMS) || (peerValues.size() != LAST_VALUE_ITEMS))
      return "counts differ: " + std::to_string(json_array_size(values)) + " against " + std::to_string(peerValues.size());
   json_array_foreach(values, i, entry)
   {
      // The entry's "index" leads to the peer's label: index 7 is looked up as "pushed-7".
      std::string item = "pushed-" + std::to_string(json_integer_value(json_object_get(entry, "index")));
      auto peerValue = peerValues.find(item);
      if ((peerValue == peerValues.end()) || !SameNumber(NumberOf(json_object_get(entry, "value")), peerValue->second))
         return item + " differs";
   }
   return "";
}

// Compares as sets, because neither side has to list the names in a given order. The size must
// also be the expected 100, so two equally incomplete answers are refused. Our names lie in a
// top-level array, the peer's under "data".
std::string CompareNames(const json_t *ours, const json_t *peer)
{
   std::set<std::string> ourNames, peerNames;
   size_t i;
   json_t *entry;
   json_array_foreach(ours, i, entry)
      ourNames.insert(TextOf(entry, "name"));
   json_array_foreach(json_object_get(peer, "data"), i, entry)
      peerNames.insert(TextOf(entry, "name"));
   if ((ourNames.size() != SEARCH_MATCHES) || (ourNames != peerNames))
      return "names differ: " + std::to_string(ourNames.size()) + " against " + std::to_string(peerNames.size());
   return "";
}

// Builds a script with exactly one request, which is what lets Url and Ask read requests[0].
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
   for (size_t i = 0; i < items.size(); i++)
      body += std::string(i > 0 ? "," : "") + "{\"objectId\":" + std::to_string(items[i].objectId) +
              ",\"dciId\":" + std::to_string(items[i].dciId) + "}";
   return body + "]}";
}

// The path already carries a query parameter, so callers append theirs with "&".
std::string HistoryPath(const ItemRef &item)
{
   return "/v1/objects/" + std::to_string(item.objectId) + "/data-collection/" + std::to_string(item.dciId) + "/history?tier=raw";
}

// Only the expression needs encoding, as it can hold braces, brackets and quotes; the other
// parameters are plain numbers.
std::string RangeQuery(const std::string &query, int64_t start, int64_t end, int64_t step)
{
   return "/api/v1/query_range?query=" + UrlEncoded(query) + "&start=" + std::to_string(start) + "&end=" + std::to_string(end) +
          "&step=" + std::to_string(step);
}

// Puts each question to the server and to Prometheus in their own terms, over ranges chosen so
// that both return the same points. The case names here are those the command line accepts,
// besides "create".
std::vector<Case> MakeCases(const ServerSide &server, const PrometheusPeer &peer, int64_t end)
{
   const std::vector<std::string> bearer = {"Authorization: Bearer " + server.token};
   const std::vector<std::string> json = {bearer[0], "Content-Type: application/json"};
   const uint16_t prometheus = peer.prometheus.port();
   // Both ends are stored times: the last point lies 30 s before the end, and a day earlier there
   // is another. As both are included, the range holds 1,440 + 1 = 1,441 points.
   const int64_t dayFrom = end - DAY_S - PAST_MINUTE_S, dayTo = end - PAST_MINUTE_S;
   const std::string month =
       "&timeFrom=" + std::to_string(end - MONTH_S) + "&timeTo=" + std::to_string(end) + "&maxDataPoints=" + std::to_string(BUCKETED_POINTS);
   // Captures nothing, so the copies kept in the cases stay valid after this function returns. The
   // window helper below captures by reference and is used only in here.
   auto buckets = [](const json_t *ours, const json_t *theirs) { return CompareRows(ours, theirs, "avg", BUCKET_S); };
   // A window looks back from its step, so the first step stands one bucket after the start of the
   // month and the last at its end: (2,592,000 - 2,592) / 2,592 + 1 = 1,000 steps.
   auto window = [&](const char *series)
   { return RangeQuery("avg_over_time(" + std::string(series) + "[" + std::to_string(BUCKET_S) + "s])", end - MONTH_S + BUCKET_S, end, BUCKET_S); };
   // Prometheus matches a regex against the whole label, hence ".*" on both sides. "(?i)" is
   // needed because the term is in upper case and the names are in lower case.
   const std::string search = std::string("{__name__=\"bench_object\",name=~\"(?i).*") + SEARCH_TERM + ".*\"}";

   std::vector<Case> cases;
   cases.push_back({"day", "one day of raw one-minute values (1,441 points)",
                    {server.port, Script("GET", bearer, HistoryPath(server.minutes) + "&timeFrom=" + std::to_string(dayFrom) +
                                                            "&timeTo=" + std::to_string(dayTo))},
                    {prometheus, Script("GET", {}, RangeQuery("bench_history", dayFrom, dayTo, MINUTE_S))},
                    [](const json_t *ours, const json_t *theirs) { return CompareRows(ours, theirs, "value", 0); }});
   cases.push_back({"month", "30 days in 1,000 buckets (43,200 stored points)",
                    {server.port, Script("GET", bearer, HistoryPath(server.minutes) + month)},
                    {prometheus, Script("GET", {}, window("bench_history"))}, buckets});
   cases.push_back({"sparse", "30 days in 1,000 buckets (9,793 stored points)",
                    {server.port, Script("GET", bearer, HistoryPath(server.sparse) + month)},
                    {prometheus, Script("GET", {}, window("bench_sparse"))}, buckets});
   // The query is evaluated at the samples' own time. Without "time" it would be evaluated now, at
   // least an hour later, and Prometheus by default looks back only five minutes for a value.
   cases.push_back({"last", "last values of 500 items",
                    {server.port, Script("POST", json, "/v1/data-collection/current-values", ItemsBody(server.lastValues))},
                    {prometheus, Script("GET", {}, "/api/v1/query?query=bench_last&time=" + std::to_string(end))}, CompareLastValues});
   cases.push_back({"search", "search by part of the name among 20,000 objects",
                    {server.port, Script("POST", json, "/v1/objects/search", std::string("{\"name\":\"") + SEARCH_TERM + "\"}")},
                    {prometheus, Script("GET", {}, "/api/v1/series?match[]=" + UrlEncoded(search))}, CompareNames});
   return cases;
}

// The history cases of MakeCases on the server over PostgreSQL beside the
// same server over SQLite, whose answers must be the same.
std::vector<Case> MakeEngineCases(const ServerSide &postgres, const ServerSide &sqlite, int64_t end)
{
   const int64_t dayFrom = end - DAY_S - PAST_MINUTE_S, dayTo = end - PAST_MINUTE_S;
   const std::string day = "&timeFrom=" + std::to_string(dayFrom) + "&timeTo=" + std::to_string(dayTo);
   const std::string month =
       "&timeFrom=" + std::to_string(end - MONTH_S) + "&timeTo=" + std::to_string(end) + "&maxDataPoints=" + std::to_string(BUCKETED_POINTS);
   // Each side gets its own port, token and item identifiers, since the two servers are separate;
   // only the time range is shared.
   auto side = [](const ServerSide &server, const std::string &path)
   { return Side{server.port, Script("GET", {"Authorization: Bearer " + server.token}, path)}; };
   // Stricter than the comparison with Prometheus: the whole documents must be equal, array order
   // included. json_equal is false when either is null, so two unreadable bodies do not pass.
   auto same = [](const json_t *ours, const json_t *theirs) { return json_equal(ours, theirs) ? std::string() : std::string("bodies differ"); };
   return {{"day", "one day of raw one-minute values (1,441 points)", side(postgres, HistoryPath(postgres.minutes) + day),
            side(sqlite, HistoryPath(sqlite.minutes) + day), same},
           {"month", "30 days in 1,000 buckets (43,200 stored points)", side(postgres, HistoryPath(postgres.minutes) + month),
            side(sqlite, HistoryPath(sqlite.minutes) + month), same},
           {"sparse", "30 days in 1,000 buckets (9,793 stored points)", side(postgres, HistoryPath(postgres.sparse) + month),
            side(sqlite, HistoryPath(sqlite.sparse) + month), same}};
}

std::string Url(const Side &side)
{
   return "http://127.0.0.1:" + std::to_string(side.port) + side.script.requests[0].path;
}

// Sends the first request of the side's script with the same method, headers and body that wrk
// will use.
HttpAnswer Ask(const Side &side)
{
   HttpCall call;
   call.method = side.script.method;
   call.url = Url(side);
   call.headers = side.script.headers;
   call.body = side.script.requests[0].body;
   return Call(call);
}

// Both sides answered 200 with the same content; prints what they answered.
bool Check(const Case &c)
{
   HttpAnswer ours = Ask(c.ours), peer = Ask(c.peer);
   Document ourDocument(ours.body), peerDocument(peer.body);
   // The contents are compared only when both statuses are 200. Otherwise the two statuses become
   // the reported difference, with 0 for a side that gave no answer.
   std::string difference = ((ours.status != 200) || (peer.status != 200)) ? "status " + std::to_string(ours.status) + " against " +
                                                                                 std::to_string(peer.status)
                                                                           : c.compare(ourDocument.json, peerDocument.json);
   if (!difference.empty())
   {
      printf("  %-6s not measured, the answers differ (%s): %.300s\n", c.name, difference.c_str(), ours.body.c_str());
      return false;
   }
   printf("  %-6s answers equal: %zu bytes against %zu\n", c.name, ours.body.size(), peer.body.size());
   return true;
}

// Runs wrk once against one side and appends the result to that side's figures. pid must be the
// process that serves this side, as its CPU is what gets charged to the requests.
void Measure(const Side &side, pid_t pid, const std::string &scriptPath, int connections, const Options &options, Figures *figures)
{
   WrkRun run;
   run.url = Url(side);
   run.seconds = options.seconds;
   run.connections = connections;
   // One thread for each connection; wrk refuses fewer connections than threads.
   run.threads = connections;
   run.script = scriptPath;
   double cpuBefore = CpuSeconds(pid);
   WrkLoad load = RunWrk(run);
   double cpu = CpuSeconds(pid) - cpuBefore;
   figures->rates.push_back(load.rate);
   figures->p99s.push_back(load.p99);
   // CPU seconds become milliseconds a request: 0.6 s over 6,000 requests is 0.1 ms. A run without
   // requests records 0 instead of dividing by zero.
   figures->cpus.push_back((load.requests > 0) ? cpu * 1000 / static_cast<double>(load.requests) : 0);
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
   // Cuts at the third space, so "0.52 0.40 0.31 1/200 4321" leaves the three averages. With an
   // empty text the searches find nothing and the result is empty.
   return load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
}

bool Named(const char *name, int count, char **names)
{
   return std::find_if(names, names + count, [name](const char *n) { return strcmp(n, name) == 0; }) != names + count;
}

void PrintFigures(const Case &c, int connections, SideNames names, const Figures &ours, const Figures &peer)
{
   double rate = Median(ours.rates), peerRate = Median(peer.rates), cpu = Median(ours.cpus), peerCpu = Median(peer.cpus);
   printf("  %-6s %s, %d connection%s:\n", c.name, c.description, connections, (connections > 1) ? "s" : "");
   printf("    %-10s %8.0f req/s, p99 %7.2f ms, %6.3f ms CPU a request (%ld failed)\n", names.ours, rate, Median(ours.p99s), cpu, ours.errors);
   printf("    %-10s %8.0f req/s, p99 %7.2f ms, %6.3f ms CPU a request (%ld failed)\n", names.peer, peerRate, Median(peer.p99s), peerCpu,
          peer.errors);
   // A peer median of 0 leaves no ratio to print, so the line is dropped.
   if ((peerRate > 0) && (peerCpu > 0))
      printf("    rate ratio %.2f (goal >= %.1f) %s; CPU ratio %.2f (goal <= %.1f) %s\n", rate / peerRate, RATE_GOAL,
             (rate >= RATE_GOAL * peerRate) ? "met" : "missed", cpu / peerCpu, CPU_GOAL, (cpu <= CPU_GOAL * peerCpu) ? "met" : "missed");
}

// getopt leaves optind at the first argument that is no option, and main takes the case names from
// there.
bool ReadOptions(int argc, char **argv, Options *options)
{
   int option;
   while ((option = getopt(argc, argv, "r:d:s:l:p:")) != -1)
   {
      switch (option)
      {
      case 'r':
         options->runs = atoi(optarg);
         break;
      case 'd':
         options->seconds = atoi(optarg);
         break;
      case 's':
         options->serverProcessors = optarg;
         break;
      case 'l':
         options->loadProcessors = optarg;
         break;
      case 'p':
         options->postgres = optarg;
         break;
      default:
         return false;
      }
   }
   // atoi gives 0 for text that is no number, so "-r x" is refused here together with zero and
   // negative counts.
   return (options->runs > 0) && (options->seconds > 0);
}
} // namespace

int main(int argc, char **argv)
{
   // Each run's line as it comes, also into a file.
   setvbuf(stdout, nullptr, _IOLBF, 0);
   Options options;
   if (!ReadOptions(argc, argv, &options))
   {
      fprintf(stderr, "usage: restapi-bench [-r runs] [-d seconds per run] [-s server processors] [-l load processors] "
                      "[-p server,database,login] [case ...]\n");
      return 1;
   }
   // Asked before any server is started, since preparing the data would be wasted without wrk.
   if (system("command -v wrk >/dev/null") != 0)
   {
      fprintf(stderr, "restapi-bench: wrk is not installed (bash scripts/setup-debian.sh --bench)\n");
      return 1;
   }
   // Taken once and handed to both sides, so that they store the same times and the queries ask
   // for the same range.
   const int64_t end = HistoryEnd(time(nullptr));
   ServerDatabase postgres;
   if (!options.postgres.empty() && !PostgresDatabase(options.postgres, &postgres))
   {
      fprintf(stderr, "restapi-bench: -p wants server,database,login, not \"%s\"\n", options.postgres.c_str());
      return 1;
   }
   const bool engines = !options.postgres.empty();
   const SideNames names = engines ? SideNames{"PostgreSQL", "SQLite"} : SideNames{"web API", "Prometheus"};
   // With -p no Prometheus is started, but the peer's temporary folder is still made and holds the
   // wrk scripts.
   PrometheusPeer peer;
   ServerSide server, sqlite;
   // With -p the SQLite server takes the peer's place and the one on PostgreSQL is "server". The
   // || ends at the first side that fails to start.
   if (engines ? (!StartServerSide(&sqlite, end, ServerDatabase()) || !StartServerSide(&server, end, postgres))
               : (!StartPrometheusPeer(&peer, end) || !StartServerSide(&server, end, ServerDatabase())))
      return 1;
   const pid_t peerPid = engines ? sqlite.pid : peer.prometheus.pid();
   // wrk, started from here, runs where the benchmark does.
   cpu_set_t load = ProcessorSet(options.loadProcessors);
   // Pinning comes after the start, when the processes exist, and before the first request.
   // Process 0 in the last call is the benchmark itself.
   if (!PinProcess(server.pid, options.serverProcessors) || !PinProcess(peerPid, options.serverProcessors) ||
       (sched_setaffinity(0, sizeof(load), &load) != 0))
   {
      fprintf(stderr, "restapi-bench: the servers cannot be pinned to processors %s\n", options.serverProcessors.c_str());
      StopServerSide(&server);
      StopServerSide(&sqlite);
      return 1;
   }

   std::vector<Case> cases = engines ? MakeEngineCases(server, sqlite, end) : MakeCases(server, peer, end);
   if (optind < argc)
      cases.erase(std::remove_if(cases.begin(), cases.end(), [&](const Case &c) { return !Named(c.name, argc - optind, argv + optind); }),
                  cases.end());
   printf("restapi-bench: servers on processors %s, wrk on %s, load average %s; checking the answers\n", options.serverProcessors.c_str(),
          options.loadProcessors.c_str(), LoadAverage().c_str());
   std::vector<Case> measured;
   std::vector<std::string> ourScripts, peerScripts;
   for (const Case &c : cases)
   {
      std::string ourScript = peer.folder.path((std::string(c.name) + "-ours.lua").c_str());
      std::string peerScript = peer.folder.path((std::string(c.name) + "-peer.lua").c_str());
      // A script is written only after the answers have proved equal. The three vectors grow
      // together, so one index fits all of them; a case that fails here is missing from "measured"
      // and changes the exit status.
      if (Check(c) && WriteWrkScript(ourScript, c.ours.script) && WriteWrkScript(peerScript, c.peer.script))
      {
         measured.push_back(c);
         ourScripts.push_back(ourScript);
         peerScripts.push_back(peerScript);
      }
   }
   const size_t connectionCounts = std::size(CONNECTIONS);
   // Case and connection count share one flat index: case 2 at the second count lands at 2 * 2 + 1
   // = 5.
   std::vector<Figures> ours(measured.size() * connectionCounts), theirs(measured.size() * connectionCounts);
   for (int run = 0; run < options.runs; run++)
   {
      for (size_t c = 0; c < measured.size(); c++)
      {
         for (size_t k = 0; k < connectionCounts; k++)
         {
            size_t at = c * connectionCounts + k;
            bool oursFirst = (run % 2 == 0);
            for (int turn = 0; turn < 2; turn++)
            {
               // Even runs start with our side and odd runs with the peer, so neither keeps the
               // advantage of its place in the order.
               bool ourTurn = (turn == 0) == oursFirst;
               Measure(ourTurn ? measured[c].ours : measured[c].peer, ourTurn ? server.pid : peerPid,
                       ourTurn ? ourScripts[c] : peerScripts[c], CONNECTIONS[k], options, ourTurn ? &ours[at] : &theirs[at]);
            }
            // Both turns have just appended a value, so back() is this run's figure on either
            // side.
            printf("run %d %-6s c=%d %s %.0f req/s %.3f ms CPU, %s %.0f req/s %.3f ms CPU\n", run + 1, measured[c].name, CONNECTIONS[k],
                   names.ours, ours[at].rates.back(), ours[at].cpus.back(), names.peer, theirs[at].rates.back(), theirs[at].cpus.back());
         }
      }
   }
   printf("restapi-bench, median of %d runs of %d s, load average %s:\n", options.runs, options.seconds, LoadAverage().c_str());
   long errors = 0;
   for (size_t c = 0; c < measured.size(); c++)
      for (size_t k = 0; k < connectionCounts; k++)
      {
         size_t at = c * connectionCounts + k;
         PrintFigures(measured[c], CONNECTIONS[k], names, ours[at], theirs[at]);
         errors += ours[at].errors + theirs[at].errors;
      }
   bool created = true;
   // The creations have no peer, so they run only without -p, and then either when no case is
   // named or when "create" is. They need the server still running, hence their place before the
   // stop.
   if (!engines && ((optind == argc) || Named("create", argc - optind, argv + optind)))
      created = RunCreations({server.port, server.token, server.lastValues[0].objectId, server.topId, options.runs, CREATIONS_PER_RUN,
                              [&server] { return CpuSeconds(server.pid); }});
   StopServerSide(&server);
   StopServerSide(&sqlite);
   // Success needs no failed request, successful creations and every selected case measured. A
   // missed goal is printed but does not change the exit status.
   return ((errors == 0) && created && (measured.size() == cases.size())) ? 0 : 1;
}
