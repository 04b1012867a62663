// SNMP against a local snmpd: asynchronous-style GETs (one request in flight
// per target, many targets on their own sockets, one thread polling them
// all), and subtree reads by our GETNEXT walk and GETBULK snapshot beside
// net-snmp's snmpbulkwalk of the same subtree in the same run. Each case
// reports varbinds per second ("varbinds" counter as a rate).
//
// The agent: ORVANE_BENCH_SNMP_ENV names an env file of
// scripts/snmpd-test-server.sh; without it the bench starts its own agent
// with that script and stops it at the end.
#include "bench-scripts.h"
#include <benchmark/benchmark.h>
#include <ovsnmp-request.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string s_ownAgentState;
std::string s_script;

void StopOwnAgent()
{
   if (s_ownAgentState.empty())
      return;
   system(("bash " + s_script + " stop " + s_ownAgentState + " >&2").c_str());
   rmdir(s_ownAgentState.c_str());
}

// Port of the agent; 0 when none can be had.
uint16_t AgentPort()
{
   static uint16_t port = []
   {
      std::string envFile;
      const char *given = getenv("ORVANE_BENCH_SNMP_ENV");
      if (given != nullptr)
         envFile = given;
      else
      {
         s_script = FindRepositoryScript("snmpd-test-server.sh");
         char state[] = "/tmp/ovsnmp-bench.XXXXXX";
         if (s_script.empty() || mkdtemp(state) == nullptr)
            return uint16_t(0);
         if (system(("bash " + s_script + " start " + state + " >&2").c_str()) != 0)
            return uint16_t(0);
         s_ownAgentState = state;
         atexit(StopOwnAgent);
         envFile = s_ownAgentState + "/snmp.env";
      }
      std::ifstream in(envFile);
      std::string line;
      while (std::getline(in, line))
         if (line.rfind("ORVANE_TEST_SNMP_PORT=", 0) == 0)
            return static_cast<uint16_t>(std::stoi(line.substr(22)));
      return uint16_t(0);
   }();
   return port;
}

std::unique_ptr<SNMP_UDPTransport> Transport()
{
   auto t = std::make_unique<SNMP_UDPTransport>();
   t->createUDPTransport(InetAddress::LOOPBACK, AgentPort());
   t->setSnmpVersion(SNMP_VERSION_2C);
   t->setSecurityContext(new SNMP_SecurityContext("public"));
   return t;
}

bool NeedAgent(benchmark::State &state)
{
   if (AgentPort() != 0)
      return true;
   state.SkipWithError("no snmpd could be started (scripts/snmpd-test-server.sh)");
   return false;
}

const uint32_t SYS_UPTIME[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};

void SendGet(SNMP_Transport *t, SNMP_PDU &request)
{
   request.setRequestId(SnmpNewRequestId());
   t->sendMessage(&request, 1000);
}

// Many targets, one request in flight on each, one thread: how fast the
// encode/decode path turns over when the agent is the only wait.
void AsyncGets(benchmark::State &state)
{
   if (!NeedAgent(state))
      return;
   const size_t targets = static_cast<size_t>(state.range(0));
   const int64_t answersPerIteration = 2000;
   std::vector<std::unique_ptr<SNMP_UDPTransport>> transports;
   std::vector<struct pollfd> fds(targets);
   std::vector<SNMP_PDU> requests;
   requests.reserve(targets);
   for (size_t i = 0; i < targets; i++)
   {
      transports.push_back(Transport());
      fds[i] = {transports[i]->getSocket(), POLLIN, 0};
      requests.emplace_back(SNMP_GET_REQUEST, 0, SNMP_VERSION_2C);
      requests[i].bindVariable(new SNMP_Variable(SYS_UPTIME, countof(SYS_UPTIME)));
   }
   int64_t varbinds = 0;
   for (auto _ : state)
   {
      int64_t answers = 0, sent = 0;
      for (size_t i = 0; i < targets; i++, sent++)
         SendGet(transports[i].get(), requests[i]);
      while (answers < sent)
      {
         if (poll(fds.data(), fds.size(), 2000) <= 0)
         {
            state.SkipWithError("agent stopped answering");
            return;
         }
         for (size_t i = 0; i < targets; i++)
         {
            if (!(fds[i].revents & POLLIN))
               continue;
            SNMP_PDU *response = nullptr;
            if (transports[i]->readMessage(&response, 0) > 0 && response != nullptr)
            {
               varbinds += static_cast<int64_t>(response->getNumVariables());
               answers++;
               if (sent < answersPerIteration)
               {
                  SendGet(transports[i].get(), requests[i]);
                  sent++;
               }
            }
            delete response;
         }
      }
   }
   state.counters["varbinds"] = benchmark::Counter(static_cast<double>(varbinds), benchmark::Counter::kIsRate);
}
BENCHMARK(AsyncGets)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

const wchar_t *Subtree(int64_t which)
{
   return (which == 0) ? L".1.3.6.1.2.1.2.2" : L".1.3.6.1.2.1";
}

void OurWalk(benchmark::State &state)
{
   if (!NeedAgent(state))
      return;
   auto t = Transport();
   int64_t varbinds = 0;
   for (auto _ : state)
      varbinds += static_cast<int64_t>(SnmpWalkCount(t.get(), Subtree(state.range(0))));
   state.counters["varbinds"] = benchmark::Counter(static_cast<double>(varbinds), benchmark::Counter::kIsRate);
}
BENCHMARK(OurWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void OurBulkSnapshot(benchmark::State &state)
{
   if (!NeedAgent(state))
      return;
   auto t = Transport();
   int64_t varbinds = 0;
   for (auto _ : state)
   {
      std::unique_ptr<SNMP_Snapshot> snapshot(SNMP_Snapshot::create(t.get(), Subtree(state.range(0))));
      varbinds += (snapshot != nullptr) ? static_cast<int64_t>(snapshot->size()) : 0;
   }
   state.counters["varbinds"] = benchmark::Counter(static_cast<double>(varbinds), benchmark::Counter::kIsRate);
}
BENCHMARK(OurBulkSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: net-snmp's bulk walk of the same subtree, as a user runs it.
void NetSnmpBulkWalk(benchmark::State &state)
{
   if (!NeedAgent(state))
      return;
   char root[64];
   wcstombs(root, Subtree(state.range(0)), sizeof(root));
   std::string command = "snmpbulkwalk -m '' -On -Oq -v2c -c public 127.0.0.1:" + std::to_string(AgentPort()) + " " + root + " 2>/dev/null";
   int64_t varbinds = 0;
   for (auto _ : state)
   {
      FILE *p = popen(command.c_str(), "r");
      char line[4096];
      while (p != nullptr && fgets(line, sizeof(line), p) != nullptr)
         varbinds++;
      if (p != nullptr)
         pclose(p);
   }
   state.counters["varbinds"] = benchmark::Counter(static_cast<double>(varbinds), benchmark::Counter::kIsRate);
}
BENCHMARK(NetSnmpBulkWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
