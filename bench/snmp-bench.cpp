// SNMP against a local snmpd, beside net-snmp in the same run: subtree reads
// (mib-2 and a 5,000-row table, v2c and v3) by our GETBULK snapshot, a plain
// GETBULK loop and our GETNEXT walk against `snmpbulkwalk -Cr50` as a user
// runs it; single GETs against a net-snmp C loop of the same GETs; and many
// targets polled from one thread. Every case reports varbinds per second of
// wall time and the CPU seconds (this process and its children) per 10,000
// varbinds; a summary at the end prints the ratios to the peers and the CPU
// figures beside their goals, from the median of the repetitions, which run
// interleaved in random order.
//
// The agent: ORVANE_BENCH_SNMP_ENV names an env file of
// scripts/snmpd-test-server.sh; without it the bench starts its own agent
// with that script and stops it at the end. v3 cases use its SHA-256/AES-128
// user; our transports are reused across reads, as the server keeps one per
// device, so engine discovery and key localisation happen once.
#include "bench-interleave.h"
#include "bench-scripts.h"
#include "bench-snmp-agent.h"
#include "netsnmp-loops.h"
#include <benchmark/benchmark.h>
#include <ovsnmp-request.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
const int READS_PER_RUN = 3;
const int GETS_PER_RUN = 2000;
const int REPETITIONS = 9;
const uint32_t BULK_REPETITIONS = 50;
const char *MIB2 = ".1.3.6.1.2.1";
const char *SYS_UPTIME = ".1.3.6.1.2.1.1.3.0";

const char *V3_USER = "u_sha256_aes128";

std::unique_ptr<SNMP_UDPTransport> Transport(bool v3)
{
   auto t = std::make_unique<SNMP_UDPTransport>();
   t->createUDPTransport(InetAddress::LOOPBACK, TheAgent().port);
   if (!v3)
   {
      t->setSnmpVersion(SNMP_VERSION_2C);
      t->setSecurityContext(new SNMP_SecurityContext("public"));
      return t;
   }
   t->setSnmpVersion(SNMP_VERSION_3);
   auto *context = new SNMP_SecurityContext(V3_USER, TheAgent().authPassword.c_str(), TheAgent().privPassword.c_str(), SNMP_AUTH_SHA256,
                                            SNMP_ENCRYPT_AES_128);
   context->setSecurityModel(SNMP_SECURITY_MODEL_USM);
   t->setSecurityContext(context);
   return t;
}

bool NeedAgent(benchmark::State &state)
{
   if (TheAgent().port != 0)
      return true;
   state.SkipWithError("no snmpd with the bench table could be started (scripts/snmpd-test-server.sh)");
   return false;
}

double CpuSeconds()
{
   double total = 0;
   for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN})
   {
      struct rusage usage;
      getrusage(who, &usage);
      total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
   }
   return total;
}

// Wall time and CPU of one run, turned into the two figures every case reports.
class Meter
{
 public:
   Meter() : m_start(std::chrono::steady_clock::now()), m_cpu(CpuSeconds()) {}

   void report(benchmark::State &state, int64_t varbinds) const
   {
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
      double cpu = CpuSeconds() - m_cpu;
      state.counters["varbinds_per_s"] = (wall > 0) ? static_cast<double>(varbinds) / wall : 0;
      state.counters["cpu_s_per_10k"] = (varbinds > 0) ? cpu * 10000 / static_cast<double>(varbinds) : 0;
   }

 private:
   std::chrono::steady_clock::time_point m_start;
   double m_cpu;
};

std::wstring Wide(const std::string &s)
{
   return std::wstring(s.begin(), s.end());
}

std::string Subtree(const std::string &name)
{
   return (name == "mib-2") ? MIB2 : TheAgent().table;
}

// One read of the subtree per iteration; a read that fails (-1) ends the case.
template <typename Read> void MeasureReads(benchmark::State &state, bool v3, const char *failure, Read read)
{
   if (!NeedAgent(state))
      return;
   auto t = Transport(v3);
   int64_t varbinds = 0;
   Meter meter;
   for (auto _ : state)
   {
      int64_t n = read(t.get());
      if (n < 0)
      {
         state.SkipWithError(failure);
         return;
      }
      varbinds += n;
   }
   meter.report(state, varbinds);
}

void Snapshot(benchmark::State &state, const std::string &subtree, bool v3)
{
   std::wstring root = Wide(Subtree(subtree));
   MeasureReads(state, v3, "snapshot failed", [&root](SNMP_Transport *t) -> int64_t {
      std::unique_ptr<SNMP_Snapshot> snapshot(SNMP_Snapshot::create(t, root.c_str()));
      return (snapshot != nullptr) ? static_cast<int64_t>(snapshot->size()) : -1;
   });
}

// GETBULK requests straight on the transport, each from the last name of the
// previous answer: the request path without anything kept.
int64_t BulkLoop(SNMP_Transport *t, const SNMP_ObjectId &root)
{
   int64_t varbinds = 0;
   SNMP_ObjectId current = root;
   while (true)
   {
      SNMP_PDU request(SNMP_GET_BULK_REQUEST, SnmpNewRequestId(), t->getSnmpVersion());
      request.setMaxRepetitions(BULK_REPETITIONS);
      request.bindVariable(new SNMP_Variable(current));
      SNMP_PDU *response = nullptr;
      if (t->doRequest(&request, &response) != SNMP_ERR_SUCCESS)
         return -1;
      std::unique_ptr<SNMP_PDU> owned(response);
      for (size_t i = 0; i < response->getNumVariables(); i++)
      {
         const SNMP_Variable *v = response->getVariable(i);
         if (v->isException() || v->getName().compare(root) != SNMP_OID_LONGER)
            return varbinds;
         varbinds++;
      }
      if (response->getNumVariables() == 0)
         return varbinds;
      current = response->getVariable(response->getNumVariables() - 1)->getName();
   }
}

void BulkLoopCase(benchmark::State &state, const std::string &subtree, bool v3)
{
   SNMP_ObjectId root = SNMP_ObjectId::parseA(Subtree(subtree).c_str());
   MeasureReads(state, v3, "GETBULK failed", [&root](SNMP_Transport *t) { return BulkLoop(t, root); });
}

void GetNextWalk(benchmark::State &state, const std::string &subtree, bool v3)
{
   std::wstring root = Wide(Subtree(subtree));
   MeasureReads(state, v3, "walk failed", [&root](SNMP_Transport *t) { return static_cast<int64_t>(SnmpWalkCount(t, root.c_str())); });
}

std::string SnmpBulkWalkCommand(const std::string &subtree, bool v3)
{
   const Agent &a = TheAgent();
   std::string security = v3 ? "-v3 -l authPriv -u " + std::string(V3_USER) + " -a SHA-256 -A " + a.authPassword + " -x AES -X " + a.privPassword
                             : "-v2c -c public";
   return "snmpbulkwalk -m '' -On -Oq -Cr" + std::to_string(BULK_REPETITIONS) + " " + security + " 127.0.0.1:" + std::to_string(a.port) + " " +
          Subtree(subtree) + " 2>/dev/null";
}

// The reference: net-snmp's bulk walk of the same subtree, as a user runs it.
void SnmpBulkWalk(benchmark::State &state, const std::string &subtree, bool v3)
{
   if (!NeedAgent(state))
      return;
   std::string command = SnmpBulkWalkCommand(subtree, v3);
   int64_t varbinds = 0;
   Meter meter;
   for (auto _ : state)
   {
      FILE *p = popen(command.c_str(), "r");
      char line[4096];
      while (p != nullptr && fgets(line, sizeof(line), p) != nullptr)
         varbinds++;
      if (p != nullptr)
         pclose(p);
   }
   meter.report(state, varbinds);
}

void OurGets(benchmark::State &state, bool v3)
{
   if (!NeedAgent(state))
      return;
   auto t = Transport(v3);
   SNMP_ObjectId oid = SNMP_ObjectId::parseA(SYS_UPTIME);
   int64_t varbinds = 0;
   Meter meter;
   for (auto _ : state)
   {
      for (int i = 0; i < GETS_PER_RUN; i++)
      {
         uint32_t value;
         if (SnmpGetEx(t.get(), nullptr, oid.value(), oid.length(), &value, sizeof(value), 0) != SNMP_ERR_SUCCESS)
         {
            state.SkipWithError("GET failed");
            return;
         }
         varbinds++;
      }
   }
   meter.report(state, varbinds);
}

// The reference for GETs: net-snmp's C library in a loop of the same GETs.
void NetSnmpGets(benchmark::State &state, bool v3)
{
   if (!NeedAgent(state))
      return;
   const Agent &a = TheAgent();
   std::string address = "127.0.0.1:" + std::to_string(a.port);
   NetSnmpPeer peer = {address.c_str(), v3 ? nullptr : "public", V3_USER, a.authPassword.c_str(), a.privPassword.c_str()};
   void *session = NetSnmpOpen(&peer);
   if (session == nullptr || NetSnmpGetLoop(session, SYS_UPTIME, 1) != 1)
   {
      state.SkipWithError("net-snmp session failed");
      return;
   }
   int64_t varbinds = 0;
   Meter meter;
   for (auto _ : state)
   {
      long n = NetSnmpGetLoop(session, SYS_UPTIME, GETS_PER_RUN);
      if (n < 0)
      {
         state.SkipWithError("net-snmp GET failed");
         break;
      }
      varbinds += n;
   }
   meter.report(state, varbinds);
   NetSnmpClose(session);
}

// Many targets, one request in flight on each, one thread: how fast the
// encode/decode path turns over when the agent is the only wait.
void AsyncGets(benchmark::State &state, size_t targets)
{
   if (!NeedAgent(state))
      return;
   const int64_t answersPerIteration = 2000;
   SNMP_ObjectId oid = SNMP_ObjectId::parseA(SYS_UPTIME);
   std::vector<std::unique_ptr<SNMP_UDPTransport>> transports;
   std::vector<struct pollfd> fds(targets);
   std::vector<SNMP_PDU> requests;
   requests.reserve(targets);
   for (size_t i = 0; i < targets; i++)
   {
      transports.push_back(Transport(false));
      fds[i] = {transports[i]->getSocket(), POLLIN, 0};
      requests.emplace_back(SNMP_GET_REQUEST, 0, SNMP_VERSION_2C);
      requests[i].bindVariable(new SNMP_Variable(oid));
   }
   auto send = [&](size_t i)
   {
      requests[i].setRequestId(SnmpNewRequestId());
      transports[i]->sendMessage(&requests[i], 1000);
   };
   int64_t varbinds = 0;
   Meter meter;
   for (auto _ : state)
   {
      int64_t answers = 0, sent = 0;
      for (size_t i = 0; i < targets; i++, sent++)
         send(i);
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
                  send(i);
                  sent++;
               }
            }
            delete response;
         }
      }
   }
   meter.report(state, varbinds);
}

// Medians of the repetitions by case name, gathered while the console shows them.
class SummaryReporter : public benchmark::ConsoleReporter
{
 public:
   struct Figures
   {
      double varbindsPerSecond;
      double cpuPer10k;
   };

   void ReportRuns(const std::vector<Run> &runs) override
   {
      for (const Run &run : runs)
      {
         if (run.aggregate_name != "median" || run.error_occurred)
            continue;
         auto rate = run.counters.find("varbinds_per_s");
         auto cpu = run.counters.find("cpu_s_per_10k");
         if (rate != run.counters.end() && cpu != run.counters.end())
            m_figures[run.run_name.function_name] = {rate->second.value, cpu->second.value};
      }
      ConsoleReporter::ReportRuns(runs);
   }

   const Figures *find(const std::string &name) const
   {
      auto it = m_figures.find(name);
      return (it != m_figures.end()) ? &it->second : nullptr;
   }

 private:
   std::map<std::string, Figures> m_figures;
};

void PrintRatio(const SummaryReporter &figures, const std::string &ours, const std::string &peer, double goal)
{
   const SummaryReporter::Figures *a = figures.find(ours);
   const SummaryReporter::Figures *b = figures.find(peer);
   if (a == nullptr || b == nullptr || b->varbindsPerSecond <= 0)
      return;
   double ratio = a->varbindsPerSecond / b->varbindsPerSecond;
   printf("  %-28s %10.0f  %-28s %10.0f  %5.2fx  (goal >= %.1fx: %s)\n", ours.c_str(), a->varbindsPerSecond, peer.c_str(),
          b->varbindsPerSecond, ratio, goal, (ratio >= goal) ? "met" : "MISSED");
}

// goal 0: no goal, the figure only.
void PrintCpu(const SummaryReporter &figures, const std::string &name, double goal)
{
   const SummaryReporter::Figures *f = figures.find(name);
   if (f == nullptr)
      return;
   printf("  %-28s %7.4f s", name.c_str(), f->cpuPer10k);
   if (goal > 0)
      printf("  (goal <= %.2f s: %s)", goal, (f->cpuPer10k <= goal) ? "met" : "MISSED");
   printf("\n");
}

void PrintSummary(const SummaryReporter &figures)
{
   printf("\nSummary (median of %d runs; varbinds per second of wall time)\n", REPETITIONS);
   printf("Subtree reads against snmpbulkwalk -Cr%u:\n", BULK_REPETITIONS);
   for (const char *version : {"v2c", "v3"})
      for (const char *subtree : {"mib-2", "table"})
         for (const char *ours : {"snapshot", "bulk-loop"})
         {
            std::string suffix = std::string("/") + subtree + "/" + version;
            PrintRatio(figures, ours + suffix, "snmpbulkwalk" + suffix, 1.5);
         }
   printf("GETs against the net-snmp C loop:\n");
   for (const char *version : {"v2c", "v3"})
      PrintRatio(figures, std::string("get/") + version, std::string("netsnmp-get/") + version, 1.2);
   printf("CPU per 10,000 varbinds (this process and its children):\n");
   for (const char *subtree : {"mib-2", "table"})
   {
      PrintCpu(figures, std::string("snapshot/") + subtree + "/v2c", 0.03);
      PrintCpu(figures, std::string("snapshot/") + subtree + "/v3", 0.06);
   }
   printf("CPU per 10,000 varbinds of the peers, for comparison:\n");
   for (const char *name : {"snmpbulkwalk/mib-2/v2c", "snmpbulkwalk/mib-2/v3", "get/v2c", "netsnmp-get/v2c", "get/v3", "netsnmp-get/v3"})
      PrintCpu(figures, name, 0);
}

void RegisterCases()
{
   auto timed = [](benchmark::internal::Benchmark *b, int iterations)
   { b->Iterations(iterations)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime(); };
   for (bool v3 : {false, true})
   {
      std::string version = v3 ? "v3" : "v2c";
      for (std::string subtree : {"mib-2", "table"})
      {
         std::string suffix = "/" + subtree + "/" + version;
         timed(benchmark::RegisterBenchmark(("snapshot" + suffix).c_str(), Snapshot, subtree, v3), READS_PER_RUN);
         timed(benchmark::RegisterBenchmark(("bulk-loop" + suffix).c_str(), BulkLoopCase, subtree, v3), READS_PER_RUN);
         timed(benchmark::RegisterBenchmark(("snmpbulkwalk" + suffix).c_str(), SnmpBulkWalk, subtree, v3), READS_PER_RUN);
      }
      timed(benchmark::RegisterBenchmark(("get/" + version).c_str(), OurGets, v3), 1);
      timed(benchmark::RegisterBenchmark(("netsnmp-get/" + version).c_str(), NetSnmpGets, v3), 1);
   }
   for (std::string subtree : {"mib-2", "table"})
      timed(benchmark::RegisterBenchmark(("getnext-walk/" + subtree + "/v2c").c_str(), GetNextWalk, subtree, false), 1);
   for (size_t targets : {1, 16, 64})
      timed(benchmark::RegisterBenchmark(("async-gets/" + std::to_string(targets)).c_str(), AsyncGets, targets), 1);
}
} // namespace

int main(int argc, char **argv)
{
   RegisterCases();
   // A change of load in the agent falls on ours and the peers alike too.
   if (!InitializeInterleavedBenchmarks(argc, argv))
      return 1;
   SummaryReporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   PrintSummary(reporter);
   benchmark::Shutdown();
   return 0;
}
