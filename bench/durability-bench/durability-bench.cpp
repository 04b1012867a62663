// What a client's writes through the web API cost and what a takeover keeps
// of them, on real servers with the client of the durability tests
// (launcher/tests/write-load.h):
//   creation  one client's containers made one after the other, beside the
//             same client's reads of one container (GET v1/objects/<id>) on
//             the same server, runs alternating which goes first; on a
//             single server on SQLite, then on the active node of a pair on
//             one PostgreSQL database (launcher/tests/ha-pair.h);
//             creations/s and the ratio to reads/s, median of the runs. The
//             figure to hold: the ratio within 1.5x of the build it is
//             compared with.
//   takeover  creations and pushes at 20 requests a second to the pair's
//             active node, beside a device it polls over SNMP every 10 s
//             (launcher/tests/durability-polling.h), killed with SIGKILL once
//             the polled items' statuses are stored; figures of each run:
//             the creations answered 201 that the new active node's
//             database and memory hold, the values answered 204 and the
//             uptimes the old node held (before the writers' age) that are
//             stored, the items' stored statuses, the ids handed out again
//             among 21 new creations, the answering gap, kill to the first
//             creation the new active node answers 201, and the polling gap,
//             the old node's last stored uptime to the new one's first, less
//             the interval; the gaps' medians of the runs.
//   durability-bench [-r RUNS] [-n REQUESTS per creation or read run] [-s SECONDS of load before the kill]
// PostgreSQL as in bench-databases.h, reached through its socket; the
// device needs root.
#include "bench-databases.h"
#include "bench-int-options.h"
#include "durability-findings.h"
#include "durability-polling.h"
#include "ha-pair.h"
#include "tunnel-bench/median.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
struct Options
{
   int runs = 5;
   int requests = 2000;
   int loadSeconds = 10;
};

double Seconds(std::chrono::steady_clock::duration duration)
{
   return std::chrono::duration<double>(duration).count();
}

// The count of requests one after the other; answers per second, or 0
// when one answered other than expected. A count, not a time, so that every
// build compared makes the same objects: a creation costs more the more
// objects there are.
template <typename Request> double RateOf(int count, int expected, Request request)
{
   auto begin = std::chrono::steady_clock::now();
   for (int i = 0; i < count; i++)
   {
      if (request() != expected)
         return 0;
   }
   return count / Seconds(std::chrono::steady_clock::now() - begin);
}

struct Pair
{
   TestFolder folder;
   HAPair pair;
   std::string password, token;
   WebEndpoint endpoint;
   PushItem item{0, 0};

   Pair() : pair(folder, HAPairDatabase{Postgres().host, Postgres().port, Postgres().user, Postgres().database}, HA_FAST_TIMING) {}

   // False, with the reason printed, when the pair does not come about.
   bool start()
   {
      std::string failure = prepare();
      if (!failure.empty())
         fprintf(stderr, "pair did not start: %s\n", failure.substr(0, 4000).c_str());
      return failure.empty();
   }

   // The reason when it does not come about.
   std::string prepare()
   {
      pair.serveWebApi();
      std::string failure = pair.prepare();
      if (failure.empty())
         failure = pair.set(WRITER_AGE_SETTING, std::to_string(WRITER_AGE.count()));
      if (failure.empty())
         failure = pair.startBoth();
      if (!failure.empty())
         return failure;
      password = InitialAdminPassword(pair.initOutput());
      endpoint = WebEndpoint{"127.0.0.1", LoggedWebApiPort(pair.a().log())};
      token = WebLogin(endpoint, password);
      item = MakePushItem(endpoint, token);
      return (item.itemId != 0) ? "" : "no push item:\n" + pair.a().log();
   }
};

// A server of the bench's own on SQLite with the web API, as a fresh
// installation has it.
struct SingleServer
{
   TestFolder folder;
   std::unique_ptr<OrvanedProcess> process;
   WebEndpoint endpoint;
   std::string token;

   ~SingleServer()
   {
      if (process == nullptr)
         return;
      process->sendLine("down");
      process->waitForExit();
   }

   // False, with the reason printed, when the server does not come about.
   bool start()
   {
      const Environment environment = {std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR};
      std::string log = folder.path("orvaned.log");
      std::string config = folder.writeFile("orvaned.conf", "[server]\nDBDriver = sqlite\nDBName = " + folder.path("orvane.db") +
                                                                "\nLogFile = " + log + "\nDataDirectory = " + folder.path("data") +
                                                                "\nLocalAdminInterface = no\nCreateCrashDumps = no\nModule = restapi\n"
                                                                "[RESTAPI]\nPort = 0\nAddress = 127.0.0.1\n");
      RunResult init = RunOrvaned({"-c", config, "init", "sqlite"}, folder, environment, OVDBMGR_PATH);
      RunResult set = RunOrvaned({"-c", config, "set", "Client.ListenerPort", "0"}, folder, environment, OVDBMGR_PATH);
      if (init.exitCode != 0 || set.exitCode != 0)
      {
         fprintf(stderr, "database not made: %s%s\n", init.output.c_str(), set.output.c_str());
         return false;
      }
      process = std::make_unique<OrvanedProcess>(std::vector<std::string>{"-c", config, "-D", "1"}, folder, environment);
      if (!WaitForFileText(log, "Web API initialized on "))
      {
         fprintf(stderr, "server did not start: %s\n", ReadFile(log).substr(0, 4000).c_str());
         return false;
      }
      endpoint = WebEndpoint{"127.0.0.1", LoggedWebApiPort(ReadFile(log))};
      token = WebLogin(endpoint, InitialAdminPassword(init.output));
      return !token.empty();
   }
};

// Reads go to a container of their own, which no run changes.
void MeasureCreations(const char *where, const WebEndpoint &endpoint, const std::string &token, const Options &options)
{
   const std::string object = "/v1/objects/" + std::to_string(CreateContainer(endpoint, token, "bench read"));
   long made = 0;
   auto create = [&] { return CreateContainer(endpoint, token, "bench " + std::to_string(++made)) != 0 ? 201 : 0; };
   auto read = [&] { return WebRequest(endpoint, "GET", object, token).status; };
   std::vector<double> creations, reads, ratios;
   for (int run = 0; run < options.runs; run++)
   {
      double created, readRate;
      if (run % 2 == 0)
      {
         created = RateOf(options.requests, 201, create);
         readRate = RateOf(options.requests, 200, read);
      }
      else
      {
         readRate = RateOf(options.requests, 200, read);
         created = RateOf(options.requests, 201, create);
      }
      printf("%s run %d: %.0f creations/s, %.0f reads/s, ratio %.3f\n", where, run + 1, created, readRate,
             (readRate > 0) ? created / readRate : 0);
      fflush(stdout);
      creations.push_back(created);
      reads.push_back(readRate);
      ratios.push_back((readRate > 0) ? created / readRate : 0);
   }
   printf("creation through the web API, %s, one client, %d requests a run, median of %d: %.0f creations/s beside %.0f reads/s, "
          "ratio %.3f (to hold: within 1.5x of the build compared with)\n",
          where, options.requests, options.runs, Median(creations), Median(reads), Median(ratios));
   fflush(stdout);
}

bool MeasureCreations(const Options &options)
{
   {
      SingleServer single;
      if (!single.start())
         return false;
      MeasureCreations("single server on SQLite", single.endpoint, single.token, options);
   }
   Pair p;
   if (!p.start())
      return false;
   MeasureCreations("active node of a pair on PostgreSQL", p.endpoint, p.token, options);
   return true;
}

std::string SecondsText(const std::optional<double> &seconds)
{
   if (!seconds.has_value())
      return "none";
   char text[32];
   snprintf(text, sizeof(text), "%.1f s", *seconds);
   return text;
}

const char *StatusName(const std::string &column)
{
   if (column == STATUS_SUPPORTED)
      return "supported";
   return (column == STATUS_NOT_SUPPORTED) ? "not supported" : "other";
}

struct TakeoverFigures
{
   double answeringGap;
   std::optional<double> pollingGap;
};

// Seconds from the old active node's last stored uptime to the new one's
// first, less the interval (below 0 when the new one polled sooner); none
// when either stored none.
std::optional<double> PollingGap(const RowReader &rows, const PolledNode &polled, WallClock::time_point killed)
{
   std::optional<StoredPoll> first;
   WaitUntilTrue([&] { return (first = FirstPollAfter(rows, polled, killed)).has_value(); }, 300);
   std::optional<StoredPoll> last;
   for (const StoredPoll &poll : StoredPolls(rows, polled))
   {
      if (poll.collected <= killed)
         last = poll;
   }
   if (!first.has_value() || !last.has_value())
      return std::nullopt;
   return std::chrono::duration<double>(first->collected - last->collected - POLLING_INTERVAL).count();
}

// One takeover; false when the pair or its polled device does not come
// about.
bool MeasureTakeover(const Options &options, const PolledDevice &device, int run, TakeoverFigures *figures)
{
   Pair p;
   if (!p.start())
      return false;
   RowReader rows = [&](const std::string &query) { return p.pair.rows(query); };
   PolledNode polled = MakePolledNode(p.endpoint, p.token, device);
   if (polled.nodeId == 0)
   {
      fprintf(stderr, "no polled node:\n%s\n", p.pair.a().log().c_str());
      return false;
   }
   WriteLoad load(p.endpoint, p.token, p.item, "takeover");
   load.start();
   auto loaded = std::chrono::steady_clock::now();
   WaitForSettledLoad(load);
   PolledValues seen;
   if (!WaitForPolledState(p.endpoint, p.token, rows, polled, &seen))
      fprintf(stderr, "the polled items' statuses did not reach the database before the kill\n");
   // Watched until the kill, so that the uptimes of the load's last seconds
   // are checked too.
   auto end = loaded + std::chrono::seconds(options.loadSeconds);
   WaitUntilTrue(
       [&]
       {
          seen.watch(p.endpoint, p.token, polled);
          return std::chrono::steady_clock::now() >= end;
       },
       options.loadSeconds);
   WallClock::time_point fault = WallClock::now();
   auto killed = std::chrono::steady_clock::now();
   p.pair.a().signal(SIGKILL);
   load.stop();
   uint32_t firstId = WaitForFirstCreation([&] { return p.pair.b().log(); }, "127.0.0.2", p.password);
   figures->answeringGap = (firstId != 0) ? Seconds(std::chrono::steady_clock::now() - killed) : -1;
   figures->pollingGap = PollingGap(rows, polled, fault);

   std::vector<WriteAnswer> answers = load.answers();
   std::map<uint32_t, std::string> acknowledged = AcknowledgedCreations(answers);
   std::vector<int64_t> values = AcknowledgedPushes(answers, WritersAgeBefore(fault));
   std::vector<std::string> polledValues = seen.seenBefore(WritersAgeBefore(fault));
   WebEndpoint endpointB{"127.0.0.2", LoggedWebApiPort(p.pair.b().log())};
   std::string tokenB = WebLogin(endpointB, p.password);
   size_t notStored = CreationsNotStored(acknowledged, rows).size();
   size_t notServed = CreationsNotServed(acknowledged, endpointB, tokenB).size();
   size_t valuesLost = ValuesNotStored(values, rows, p.item).size();
   size_t polledLost = PolledValuesNotStored(polledValues, rows, polled).size();
   NewIds ids = CreateAfterFault(acknowledged, endpointB, tokenB);
   size_t reused = ids.reused.size() + acknowledged.count(firstId);
   printf("takeover run %d, kill -9 after %.0f s at %d requests/s: %zu of %zu creations answered 201 stored, %zu served by the new active; "
          "%zu of %zu values answered 204 (%.0f s before the kill) stored, %zu of %zu polled values; statuses stored %s %s; "
          "%zu of %d new ids handed out before; answering gap %.1f s, polling gap %s\n",
          run + 1, Seconds(killed - loaded), WRITES_PER_SECOND, acknowledged.size() - notStored, acknowledged.size(),
          acknowledged.size() - notServed, values.size() - valuesLost, values.size(),
          std::chrono::duration<double>(WRITER_AGE + SLOW_MACHINE_ROOM).count(), polledValues.size() - polledLost, polledValues.size(),
          StatusName(StoredStatus(rows, polled.uptimeItemId)), StatusName(StoredStatus(rows, polled.lackingItemId)), reused,
          CREATIONS_AFTER_FAULT + 1, figures->answeringGap, SecondsText(figures->pollingGap).c_str());
   fflush(stdout);
   return true;
}

bool MeasureTakeovers(const Options &options)
{
   PolledDevice device;
   if (!device.unavailable().empty())
   {
      fprintf(stderr, "no polled device: %s\n", device.unavailable().c_str());
      return false;
   }
   std::vector<double> answeringGaps, pollingGaps;
   for (int run = 0; run < options.runs; run++)
   {
      TakeoverFigures figures{};
      if (!MeasureTakeover(options, device, run, &figures))
         return false;
      answeringGaps.push_back(figures.answeringGap);
      if (figures.pollingGap.has_value())
         pollingGaps.push_back(*figures.pollingGap);
   }
   printf(
       "takeover after kill -9, median of %d: answering gap %.1f s, polling gap %.1f s of %zu runs with one (item polled every %lld s)\n",
       options.runs, Median(answeringGaps), pollingGaps.empty() ? 0.0 : Median(pollingGaps), pollingGaps.size(),
       static_cast<long long>(POLLING_INTERVAL.count()));
   return true;
}
} // namespace

int main(int argc, char *argv[])
{
   Options options;
   if (!ParseIntOptions(argc, argv, {{'r', &options.runs}, {'n', &options.requests}, {'s', &options.loadSeconds}}))
   {
      fprintf(stderr, "usage: durability-bench [-r runs] [-n requests per run] [-s seconds of load before the kill]\n");
      return 2;
   }
   setenv("ORVANE_BENCH_PG_SOCKET", "1", 1);
   if (!Postgres().available())
   {
      fprintf(stderr, "no PostgreSQL server (set ORVANE_BENCH_PG_ENV or install postgresql)\n");
      return 1;
   }
   return (MeasureCreations(options) && MeasureTakeovers(options)) ? 0 : 1;
}
