// What a client's writes through the web API cost and what a takeover keeps
// of them, on two real servers as a pair on one PostgreSQL database
// (launcher/tests/ha-pair.h), with the client of the durability tests
// (launcher/tests/write-load.h):
//   creation  one client's containers made one after the other on the
//             active node, beside the same client's reads of one object
//             (GET v1/objects/<id>) on the same node, runs alternating which
//             goes first; creations/s and the ratio to reads/s, median of
//             the runs. The figure to hold: the ratio within 1.5x of the
//             build it is compared with.
//   takeover  creations and pushes at 20 requests a second to the active
//             node, which is killed with SIGKILL; figures: the creations
//             answered 201 that the new active node's database and memory
//             hold, the values answered 204 (before the writers' age) that
//             are stored, the ids handed out again among 20 new creations,
//             and the answering gap, kill to the first creation the new
//             active node answers 201.
//   durability-bench [-r RUNS] [-d SECONDS per creation or read run] [-s SECONDS of load before the kill]
// PostgreSQL as in bench-databases.h, reached through its socket.
#include "bench-databases.h"
#include "bench-int-options.h"
#include "durability-findings.h"
#include "ha-pair.h"
#include "tunnel-bench/median.h"

#include <wait-until.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Options
{
   int runs = 5;
   int seconds = 5;
   int loadSeconds = 10;
};

double Seconds(std::chrono::steady_clock::duration duration)
{
   return std::chrono::duration<double>(duration).count();
}

// Requests one after the other for the seconds given; answers of the
// status expected per second, or 0 when one answered otherwise.
template <typename Request> double RateOf(int seconds, int expected, Request request)
{
   auto begin = std::chrono::steady_clock::now(), end = begin + std::chrono::seconds(seconds);
   long count = 0;
   while (std::chrono::steady_clock::now() < end)
   {
      if (request() != expected)
         return 0;
      count++;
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
         failure = pair.set(WRITER_AGE_SETTING, std::to_string(WRITER_AGE_SECONDS));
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

bool MeasureCreations(const Options &options)
{
   Pair p;
   if (!p.start())
      return false;
   const std::string object = "/v1/objects/" + std::to_string(p.item.objectId);
   long made = 0;
   auto create = [&]
   {
      return WebRequest(p.endpoint, "POST", "/v1/objects", p.token,
                        "{\"class\":\"Container\",\"name\":\"bench " + std::to_string(++made) +
                            "\",\"parentId\":" + std::to_string(CONTAINER_PARENT_ID) + "}")
          .status;
   };
   auto read = [&] { return WebRequest(p.endpoint, "GET", object, p.token).status; };
   std::vector<double> creations, reads, ratios;
   for (int run = 0; run < options.runs; run++)
   {
      double created, readRate;
      if (run % 2 == 0)
      {
         created = RateOf(options.seconds, 201, create);
         readRate = RateOf(options.seconds, 200, read);
      }
      else
      {
         readRate = RateOf(options.seconds, 200, read);
         created = RateOf(options.seconds, 201, create);
      }
      printf("run %d: %.0f creations/s, %.0f reads/s, ratio %.3f\n", run + 1, created, readRate, (readRate > 0) ? created / readRate : 0);
      fflush(stdout);
      creations.push_back(created);
      reads.push_back(readRate);
      ratios.push_back((readRate > 0) ? created / readRate : 0);
   }
   printf("creation through the web API on the active node, one client, %d s a run, median of %d: %.0f creations/s beside %.0f reads/s, "
          "ratio %.3f (to hold: within 1.5x of the build compared with)\n",
          options.seconds, options.runs, Median(creations), Median(reads), Median(ratios));
   fflush(stdout);
   return true;
}

// Kill to the first creation the new active node answers 201, whose id
// goes to *id; negative when none came.
double AnsweringGap(Pair &p, std::chrono::steady_clock::time_point killed, uint32_t *id)
{
   std::string token;
   WebEndpoint endpoint{"127.0.0.2", 0};
   bool answered = WaitUntil(
       [&]
       {
          endpoint.port = LoggedWebApiPort(p.pair.b().log());
          if (endpoint.port == 0)
             return false;
          if (token.empty())
             token = WebLogin(endpoint, p.password);
          return !token.empty() && (*id = CreateContainer(endpoint, token, "answering gap")) != 0;
       },
       120000);
   return answered ? Seconds(std::chrono::steady_clock::now() - killed) : -1;
}

bool MeasureTakeover(const Options &options)
{
   Pair p;
   if (!p.start())
      return false;
   WriteLoad load(p.endpoint, p.token, p.item, "takeover");
   load.start();
   auto loaded = std::chrono::steady_clock::now();
   WaitForSettledLoad(load);
   std::this_thread::sleep_until(loaded + std::chrono::seconds(options.loadSeconds));
   WallClock::time_point fault = WallClock::now();
   auto killed = std::chrono::steady_clock::now();
   p.pair.a().signal(SIGKILL);
   load.stop();
   uint32_t firstId = 0;
   double gap = AnsweringGap(p, killed, &firstId);

   std::vector<WriteAnswer> answers = load.answers();
   std::map<uint32_t, std::string> acknowledged = AcknowledgedCreations(answers);
   std::vector<int64_t> values = AcknowledgedPushes(answers, WritersAgeBefore(fault));
   RowReader rows = [&](const std::string &query) { return p.pair.rows(query); };
   WebEndpoint endpointB{"127.0.0.2", LoggedWebApiPort(p.pair.b().log())};
   std::string tokenB = WebLogin(endpointB, p.password);
   size_t notStored = CreationsNotStored(acknowledged, rows).size();
   size_t notServed = CreationsNotServed(acknowledged, endpointB, tokenB).size();
   size_t valuesLost = ValuesNotStored(values, rows, p.item).size();
   NewIds ids = CreateAfterFault(acknowledged, endpointB, tokenB);
   size_t reused = ids.reused.size() + acknowledged.count(firstId);
   printf("takeover after kill -9 at %d requests/s for %d s: %zu of %zu creations answered 201 stored, %zu served by the new active; "
          "%zu of %zu values answered 204 (%d s before the kill) stored; %zu of %d new ids handed out before; answering gap %.1f s\n",
          WRITES_PER_SECOND, options.loadSeconds, acknowledged.size() - notStored, acknowledged.size(), acknowledged.size() - notServed,
          values.size() - valuesLost, values.size(), WRITER_AGE_SECONDS + SLOW_MACHINE_ROOM_SECONDS, reused, CREATIONS_AFTER_FAULT + 1,
          gap);
   return true;
}
} // namespace

int main(int argc, char *argv[])
{
   Options options;
   if (!ParseIntOptions(argc, argv, {{'r', &options.runs}, {'d', &options.seconds}, {'s', &options.loadSeconds}}))
   {
      fprintf(stderr, "usage: durability-bench [-r runs] [-d seconds per run] [-s seconds of load before the kill]\n");
      return 2;
   }
   setenv("ORVANE_BENCH_PG_SOCKET", "1", 1);
   if (!Postgres().available())
   {
      fprintf(stderr, "no PostgreSQL server (set ORVANE_BENCH_PG_ENV or install postgresql)\n");
      return 1;
   }
   return (MeasureCreations(options) && MeasureTakeover(options)) ? 0 : 1;
}
