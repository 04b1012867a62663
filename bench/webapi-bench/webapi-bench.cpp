// WA-1: wrk loads an authenticated GET route of the web API (bearer token
// validated and extended on every request) and, in the same process, a bare
// libmicrohttpd daemon with the same thread pool answering the same body.
// Five runs of each side alternate; the figures are their medians. Goal: at
// least 0.7 of the bare daemon's requests per second, p99 within 2x.
//   webapi-bench [-r runs] [-d seconds per run] [-c connections, at most 32]
#include "bench-core-database.h"
#include "bench-core-main.h"
#include "bench-wrk.h"
#include "tunnel-bench/median.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-tokens.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>
#include <ovcore-sessions-webapi.h>
#include <ovcore-sessions.h>
#include <ovrcc.h>

#include <jansson.h>
#include <microhttpd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Measures what the web API costs over plain libmicrohttpd by serving this one body from both.
// BenchMain first builds the database, a user with a token, the settings and the route, then
// starts the two daemons and reads back their ports. Each run loads the web API and then the bare
// daemon through wrk, and the medians become two ratios. A missed goal is only printed, while
// failed requests decide the exit status.
constexpr const char *BODY = "{\"id\":42,\"name\":\"bench-item\",\"status\":0}";
constexpr unsigned int THREADS = 16;
constexpr double RATE_GOAL = 0.7;
constexpr double P99_GOAL = 2.0;

// Parses the text anew for each request, so the web API side also pays for building its JSON,
// which the bare side does not.
int GetItem(Context *context)
{
   json_t *body = json_loads(BODY, 0, nullptr);
   context->setJsonResponse(body);
   // json_loads handed this function a reference of its own, which is given up here once the
   // response is set.
   json_decref(body);
   return 200;
}

// Answers on the first call for a request without looking at URL, method or headers, so hardly
// more than the library's own work is timed.
MHD_Result BareHandler(void *, MHD_Connection *connection, const char *, const char *, const char *, const char *, size_t *, void **)
{
   // Persistent mode makes the library use the buffer in place, neither copying nor freeing it;
   // that suits a constant that lives as long as the program.
   MHD_Response *response = MHD_create_response_from_buffer(strlen(BODY), const_cast<char *>(BODY), MHD_RESPMEM_PERSISTENT);
   MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
   MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
   // Drops only this function's reference; a queued response stays alive until the library has
   // sent it.
   MHD_destroy_response(response);
   return result;
}

// Returns an empty string when the user or the token cannot be made, which BenchMain checks before
// it starts a daemon.
std::string IssueBenchToken()
{
   uint32_t userId;
   if (CreateNewUser(L"webapi-bench", false, &userId) != RCC_SUCCESS)
      return "";
   auto descriptor = IssueAuthenticationToken(userId, 3600, TOKEN_TYPE_EPHEMERAL, L"web API bench", 0);
   char text[AUTH_TOKEN_TEXT_SIZE];
   return (descriptor != nullptr) ? descriptor->token.toStringA(text) : "";
}
} // namespace

int BenchMain(int argc, char **argv)
{
   // Below the web API's 32 connections per client address, so that a
   // reconnect never meets a slot its closed connection still holds.
   int runs = 5, seconds = 3, connections = 24;
   for (int c; (c = getopt(argc, argv, "r:d:c:")) != -1;)
   {
      if (c == 'r')
         runs = atoi(optarg);
      else if (c == 'd')
         seconds = atoi(optarg);
      else if (c == 'c')
         connections = atoi(optarg);
      else
         return 1;
   }
   // The shell's exit status tells whether wrk is on the path, asked before any database is made.
   if (system("command -v wrk >/dev/null") != 0)
   {
      fprintf(stderr, "webapi-bench: wrk is not installed (bash scripts/setup-debian.sh --bench)\n");
      return 1;
   }
   if (!StartCoreDatabase("webapi-bench.db") || !InitIdTable() || !LoadUsers())
   {
      fprintf(stderr, "webapi-bench: the database cannot be made\n");
      return 1;
   }
   std::string token = IssueBenchToken();
   // No fixed port is set; the one in use is read back through GetRestAPIPort once the server has
   // started.
   g_serverConfig.setValue(L"/RESTAPI/Port", static_cast<uint32_t>(0));
   g_serverConfig.setValue(L"/RESTAPI/ThreadPoolSize", THREADS);
   RouteBuilder("bench/item").GET(GetItem).build();
   if (token.empty() || !InitRestAPI())
   {
      fprintf(stderr, "webapi-bench: the web API cannot be set up\n");
      return 1;
   }
   StartRestAPIServer();
   // Port 0 lets the system pick a free port, and the pool has the same 16 threads as the web
   // API's setting.
   MHD_Daemon *bare = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL, 0, nullptr, nullptr, BareHandler, nullptr,
                                       MHD_OPTION_THREAD_POOL_SIZE, THREADS, MHD_OPTION_END);
   // A daemon that failed to start yields 0 here, so a single test on the ports covers both
   // servers.
   uint16_t barePort = (bare != nullptr) ? MHD_get_daemon_info(bare, MHD_DAEMON_INFO_BIND_PORT)->port : 0;
   if ((GetRestAPIPort() == 0) || (barePort == 0))
   {
      fprintf(stderr, "webapi-bench: a daemon did not start\n");
      return 1;
   }

   // Both sides share the path, duration and connection count; only port and headers differ.
   auto load = [&](uint16_t port, const std::vector<std::string> &headers)
   {
      WrkRun run;
      run.url = "http://127.0.0.1:" + std::to_string(port) + "/bench/item";
      run.seconds = seconds;
      run.connections = connections;
      run.headers = headers;
      return RunWrk(run);
   };
   std::vector<double> rates, p99s, bareRates, bareP99s;
   long errors = 0;
   // Taking the sides in turn spreads a slow spell of the machine over both instead of charging it
   // to one.
   for (int run = 0; run < runs; run++)
   {
      WrkLoad api = load(GetRestAPIPort(), {"Authorization: Bearer " + token});
      WrkLoad plain = load(barePort, {});
      printf("run %d: web API %.0f req/s p99 %.2f ms (%ld failed); bare %.0f req/s p99 %.2f ms (%ld failed)\n", run + 1, api.rate, api.p99,
             api.errors, plain.rate, plain.p99, plain.errors);
      rates.push_back(api.rate);
      p99s.push_back(api.p99);
      bareRates.push_back(plain.rate);
      bareP99s.push_back(plain.p99);
      errors += api.errors + plain.errors;
   }
   MHD_stop_daemon(bare);
   ShutdownRestAPI();

   double rate = Median(rates), bareRate = Median(bareRates), p99 = Median(p99s), bareP99 = Median(bareP99s);
   // For example, 80,000 against 100,000 requests per second gives 0.80, which meets the goal of
   // 0.7.
   double rateRatio = (bareRate > 0) ? rate / bareRate : 0;
   double p99Ratio = (bareP99 > 0) ? p99 / bareP99 : 0;
   printf("WA-1 authenticated GET, %d connections, %u server threads, median of %d runs of %d s:\n", connections, THREADS, runs, seconds);
   printf("  web API %.0f req/s, p99 %.2f ms; bare libmicrohttpd %.0f req/s, p99 %.2f ms\n", rate, p99, bareRate, bareP99);
   printf("  requests/s ratio %.2f (goal >= %.1f) %s; p99 ratio %.2f (goal <= %.1f) %s; failed requests %ld\n", rateRatio, RATE_GOAL,
          (rateRatio >= RATE_GOAL) ? "met" : "missed", p99Ratio, P99_GOAL, (p99Ratio <= P99_GOAL) ? "met" : "missed", errors);
   return (errors == 0) ? 0 : 1;
}
