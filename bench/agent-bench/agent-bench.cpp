// Speed of the agent link against its own baselines, in one run:
//   - nop round trips per second over one connection and over 100, each
//     with encryption off (policy 0) and required (policy 3) against the same
//     test agent; goal: encrypted at least 0.7 of the plain rate;
//   - getParameter requests per second over one encrypted connection and
//     over 100, beside nop round trips on the same connections; goal: at
//     least 0.8 of the nop rate;
//   - file upload MB/s to a test agent beside scp of the same file to the
//     throw-away sshd; goal: at least 0.5 of scp's rate.
// The test agent runs as its own process (ovtestagent, next to this program).
// Every case runs several times, the cases interleaved, and the summary
// prints the medians and the ratios.
//   agent-bench [-n repetitions] [-t seconds per nop case] [-s file size MB]
#include "agent-process.h"
#include "upload-bench.h"

#include <ovcp-crypto.h>
#include <ovinetaddr.h>
#include <ovsrv-agent-connection.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const wchar_t *const BENCH_SECRET = L"bench-secret";

struct BenchSettings
{
   int repetitions = 5;
   double nopSeconds = 2.0;
   int fileSizeMB = 64;
};

double Median(std::vector<double> values)
{
   std::sort(values.begin(), values.end());
   size_t n = values.size();
   return (n % 2 == 1) ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void DisconnectLinks(const std::vector<std::shared_ptr<AgentConnection>> &links)
{
   for (auto &link : links)
      link->disconnect();
}

// Connected links to the test agent; empty when one cannot connect.
std::vector<std::shared_ptr<AgentConnection>> ConnectLinks(uint16_t port, EVP_PKEY *key, int policy, int connections)
{
   std::vector<std::shared_ptr<AgentConnection>> links;
   for (int i = 0; i < connections; i++)
   {
      auto link = std::make_shared<AgentConnection>(InetAddress(INADDR_LOOPBACK), port, BENCH_SECRET, false);
      link->setEncryptionPolicy(policy);
      uint32_t error = 0;
      if (!link->connect(key, &error))
      {
         fprintf(stderr, "agent-bench: connect failed (%u)\n", error);
         DisconnectLinks(links);
         return {};
      }
      links.push_back(link);
   }
   return links;
}

// Requests per second of all links together, each driven by a thread of
// its own for the given time.
double RequestRate(const std::vector<std::shared_ptr<AgentConnection>> &links, double seconds, const char *name,
                   const std::function<uint32_t(AgentConnection &)> &request)
{
   if (links.empty())
      return 0;
   std::atomic<uint64_t> total{0};
   std::atomic<bool> failed{false};
   auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
   auto start = std::chrono::steady_clock::now();
   std::vector<std::thread> drivers;
   for (auto &link : links)
      drivers.emplace_back([&, link] {
         uint64_t count = 0;
         while (std::chrono::steady_clock::now() < end)
         {
            if (request(*link) != ERR_SUCCESS)
            {
               failed = true;
               break;
            }
            count++;
         }
         total += count;
      });
   for (std::thread &driver : drivers)
      driver.join();
   double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   if (failed)
      fprintf(stderr, "agent-bench: a %s failed (%zu connections)\n", name, links.size());
   return static_cast<double>(total) / elapsed;
}

uint32_t Nop(AgentConnection &link)
{
   return link.nop();
}

uint32_t GetParameter(AgentConnection &link)
{
   wchar_t value[64];
   return link.getParameter(L"Agent.Version", value, 64);
}

// Round trips per second of all connections together.
double NopRate(uint16_t port, EVP_PKEY *key, int policy, int connections, double seconds)
{
   auto links = ConnectLinks(port, key, policy, connections);
   double rate = RequestRate(links, seconds, "nop", Nop);
   DisconnectLinks(links);
   return rate;
}

// getParameter and nop rates over the same encrypted links, one after the
// other; the order alternates between runs so neither always goes first.
void ParameterRates(uint16_t port, EVP_PKEY *key, int connections, double seconds, bool parameterFirst, std::vector<double> *parameterRates,
                    std::vector<double> *nopRates)
{
   auto links = ConnectLinks(port, key, 3, connections);
   if (parameterFirst)
      parameterRates->push_back(RequestRate(links, seconds, "getParameter", GetParameter));
   nopRates->push_back(RequestRate(links, seconds, "nop", Nop));
   if (!parameterFirst)
      parameterRates->push_back(RequestRate(links, seconds, "getParameter", GetParameter));
   DisconnectLinks(links);
}

struct RatioLine
{
   std::string name;
   std::string unit;
   std::string baseline;
   std::vector<double> ours;
   std::vector<double> theirs;
   double goal;
};

void PrintRatio(const RatioLine &line)
{
   if (line.ours.empty() || line.theirs.empty())
   {
      printf("  %-37s not measured\n", line.name.c_str());
      return;
   }
   double ours = Median(line.ours);
   double theirs = Median(line.theirs);
   double ratio = (theirs > 0) ? ours / theirs : 0;
   printf("  %-37s %10.1f %-6s %-14s %10.1f %-6s %5.2fx  (goal >= %.1fx: %s)\n", line.name.c_str(), ours, line.unit.c_str(),
          line.baseline.c_str(), theirs, line.unit.c_str(), ratio, line.goal, (ratio >= line.goal) ? "met" : "MISSED");
}

BenchSettings ParseSettings(int argc, char *argv[])
{
   BenchSettings settings;
   int ch;
   while ((ch = getopt(argc, argv, "n:t:s:")) != -1)
   {
      switch (ch)
      {
         case 'n':
            settings.repetitions = std::max(1, atoi(optarg));
            break;
         case 't':
            settings.nopSeconds = std::max(0.1, atof(optarg));
            break;
         case 's':
            settings.fileSizeMB = std::max(1, atoi(optarg));
            break;
         default:
            fprintf(stderr, "Usage: agent-bench [-n repetitions] [-t seconds per nop case] [-s file size MB]\n");
            exit(1);
      }
   }
   return settings;
}
} // namespace

int main(int argc, char *argv[])
{
   BenchSettings settings = ParseSettings(argc, argv);
   ThreadPool *pool = ThreadPoolCreate(L"AGENT", 4, 64);
   g_agentConnectionThreadPool = pool;
   EVP_PKEY *key = RSAGenerateKey(2048);

   UploadBench upload(settings.fileSizeMB);
   BenchAgentProcess agent({"-s", "bench-secret", "-r", upload.agentFolder()});
   if (agent.port() == 0)
   {
      fprintf(stderr, "agent-bench: the test agent did not start\n");
      return 1;
   }

   RatioLine one{"nop, 1 connection, encrypted", "/s", "plain", {}, {}, 0.7};
   RatioLine hundred{"nop, 100 connections, encrypted", "/s", "plain", {}, {}, 0.7};
   RatioLine parameterOne{"getParameter, 1 connection, encr.", "/s", "nop", {}, {}, 0.8};
   RatioLine parameterHundred{"getParameter, 100 connections, encr.", "/s", "nop", {}, {}, 0.8};
   RatioLine files{"file upload", "MB/s", "scp", {}, {}, 0.5};
   for (int i = 0; i < settings.repetitions; i++)
   {
      one.theirs.push_back(NopRate(agent.port(), key, 0, 1, settings.nopSeconds));
      one.ours.push_back(NopRate(agent.port(), key, 3, 1, settings.nopSeconds));
      hundred.theirs.push_back(NopRate(agent.port(), key, 0, 100, settings.nopSeconds));
      hundred.ours.push_back(NopRate(agent.port(), key, 3, 100, settings.nopSeconds));
      ParameterRates(agent.port(), key, 1, settings.nopSeconds, i % 2 == 1, &parameterOne.ours, &parameterOne.theirs);
      ParameterRates(agent.port(), key, 100, settings.nopSeconds, i % 2 == 1, &parameterHundred.ours, &parameterHundred.theirs);
      if (upload.isReady())
      {
         files.ours.push_back(upload.agentRate(agent.port(), BENCH_SECRET, key));
         files.theirs.push_back(upload.scpRate());
      }
      printf("run %d: nop 1 plain %.0f/s encrypted %.0f/s, 100 plain %.0f/s encrypted %.0f/s", i + 1, one.theirs.back(),
             one.ours.back(), hundred.theirs.back(), hundred.ours.back());
      printf(", getParameter 1 %.0f/s (nop %.0f/s), 100 %.0f/s (nop %.0f/s)", parameterOne.ours.back(), parameterOne.theirs.back(),
             parameterHundred.ours.back(), parameterHundred.theirs.back());
      if (upload.isReady())
         printf(", upload %.1f MB/s scp %.1f MB/s", files.ours.back(), files.theirs.back());
      printf("\n");
      fflush(stdout);
   }

   printf("\nSummary (median of %d runs)\n", settings.repetitions);
   PrintRatio(one);
   PrintRatio(hundred);
   PrintRatio(parameterOne);
   PrintRatio(parameterHundred);
   PrintRatio(files);

   RSAFree(key);
   g_agentConnectionThreadPool = nullptr;
   ThreadPoolDestroy(pool);
   return 0;
}
