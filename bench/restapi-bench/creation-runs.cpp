// The creation runs: wall time and server CPU a creation, medians of the
// runs, the item's figures against the container's.
#include "creation-runs.h"

#include "http-call.h"
#include "tunnel-bench/median.h"

#include <jansson.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr double ITEM_GOAL_MS = 1.5;

// One of the two things created. CreateAll appends one mean a creation to ms and one to cpus for
// each run that succeeds, so the last element is the latest run and the whole vector feeds Median.
struct Kind
{
   const char *name;
   std::string path;
   std::function<std::string(int)> body;
   std::vector<double> ms, cpus;
};

HttpCall Request(const CreationSetting &setting, const char *method, const std::string &path, const std::string &body = "")
{
   HttpCall call;
   call.method = method;
   call.url = "http://127.0.0.1:" + std::to_string(setting.port) + path;
   call.headers = {"Authorization: Bearer " + setting.token, "Content-Type: application/json"};
   call.body = body;
   return call;
}

// Yields 0 when the body is not JSON or holds no integer "id", since jansson's getters and
// json_decref accept a null pointer.
int64_t CreatedId(const HttpAnswer &answer)
{
   json_t *document = json_loads(answer.body.c_str(), 0, nullptr);
   int64_t id = json_integer_value(json_object_get(document, "id"));
   json_decref(document);
   return id;
}

// The identifiers created; empty when one creation failed.
std::vector<int64_t> CreateAll(const CreationSetting &setting, Kind *kind, int run)
{
   std::vector<int64_t> ids;
   // The CPU is read before the clock starts and again after it has stopped, so the cost of
   // reading it stays out of the wall time.
   double cpuBefore = setting.serverCpu();
   auto start = std::chrono::steady_clock::now();
   for (int n = 0; n < setting.creationsPerRun; n++)
   {
      // The number keeps counting across runs, so no name repeats within a kind: with 200
      // creations a run, n = 5 of run 2 makes "created-405".
      HttpAnswer answer = Call(Request(setting, "POST", kind->path, kind->body(run * setting.creationsPerRun + n)));
      if (answer.status != 201)
      {
         fprintf(stderr, "restapi-bench: a %s creation was answered %ld: %.300s\n", kind->name, answer.status, answer.body.c_str());
         return {};
      }
      ids.push_back(CreatedId(answer));
   }
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   // The total becomes milliseconds a creation: 0.24 s for 200 creations is 1.2 ms.
   kind->ms.push_back(seconds * 1000 / setting.creationsPerRun);
   kind->cpus.push_back((setting.serverCpu() - cpuBefore) * 1000 / setting.creationsPerRun);
   return ids;
}

bool DeleteItems(const CreationSetting &setting, const std::vector<int64_t> &ids)
{
   for (int64_t id : ids)
   {
      std::string path = "/v1/objects/" + std::to_string(setting.collectorId) + "/data-collection/configuration/" + std::to_string(id);
      // Integer division accepts the whole 2xx class (204 / 100 is 2); a call without an answer
      // has status 0 and ends the deletion.
      if (Call(Request(setting, "DELETE", path)).status / 100 != 2)
         return false;
   }
   return true;
}
} // namespace

bool RunCreations(const CreationSetting &setting)
{
   Kind item{"item", "/v1/objects/" + std::to_string(setting.collectorId) + "/data-collection/configuration",
             [](int n) { return "{\"type\":\"item\",\"name\":\"created-" + std::to_string(n) + "\",\"origin\":\"push\",\"dataType\":\"int32\"}"; },
             {}, {}};
   Kind container{"container", "/v1/objects",
                  [&setting](int n)
                  {
                     return "{\"class\":\"Container\",\"name\":\"created-" + std::to_string(n) +
                            "\",\"parentId\":" + std::to_string(setting.parentId) + "}";
                  },
                  {}, {}};
   for (int run = 0; run < setting.runs; run++)
   {
      bool itemFirst = (run % 2 == 0);
      for (int turn = 0; turn < 2; turn++)
      {
         // Run 0 takes the item and then the container. In run 1 itemFirst is false, so turn 0
         // gives the container and turn 1 the item.
         Kind &kind = ((turn == 0) == itemFirst) ? item : container;
         std::vector<int64_t> ids = CreateAll(setting, &kind, run);
         // An empty list means a failed creation and ends everything. Items are deleted here,
         // after CreateAll has stored its figures; containers are left in place.
         if (ids.empty() || ((&kind == &item) && !DeleteItems(setting, ids)))
            return false;
      }
      printf("run %d create item %.3f ms, %.3f ms CPU; container %.3f ms, %.3f ms CPU\n", run + 1, item.ms.back(), item.cpus.back(),
             container.ms.back(), container.cpus.back());
   }
   double itemMs = Median(item.ms), containerMs = Median(container.ms);
   printf("  create one at a time over one connection, %d a run, median of %d runs:\n", setting.creationsPerRun, setting.runs);
   printf("    item      %7.3f ms, %6.3f ms CPU a creation (goal <= %.1f ms) %s\n", itemMs, Median(item.cpus), ITEM_GOAL_MS,
          (itemMs <= ITEM_GOAL_MS) ? "met" : "missed");
   // The ratio is printed as 0 when the container's median is not above 0, which avoids a division
   // by zero.
   printf("    container %7.3f ms, %6.3f ms CPU a creation; item / container %.2f\n", containerMs, Median(container.cpus),
          (containerMs > 0) ? itemMs / containerMs : 0);
   return true;
}
