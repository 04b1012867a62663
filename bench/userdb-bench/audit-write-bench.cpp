// UA-2: audit records written from 16 threads at once, with the HMAC seal
// and the forwarding to a syslog collector (rsyslogd in a network namespace
// of the bench's own) on, beside the same writes with both off. A round
// times the writes alone; the records it queued are stored before the next
// round starts, so that no round pays for another's backlog.
#include "userdb-bench.h"

#include "network-namespace.h"
#include "tunnel-bench/median.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-security-audit.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

static const int WRITING_THREADS = 16;

// Records per second over all threads.
static double WriteRound(int recordsPerThread)
{
   auto start = std::chrono::steady_clock::now();
   std::vector<std::thread> threads;
   for (int t = 0; t < WRITING_THREADS; t++)
      threads.emplace_back(
          [t, recordsPerThread]
          {
             for (int i = 0; i < recordsPerThread; i++)
                WriteAuditLog(L"SYSCFG", true, 0, L"192.0.2.10", static_cast<uint32_t>(t + 1), 0,
                              L"Server configuration variable \"Bench.Value%d\" changed from \"%d\" to \"%d\"", t, i, i + 1);
          });
   for (std::thread &thread : threads)
      thread.join();
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   return WRITING_THREADS * recordsPerThread / seconds;
}

static void SetSealAndForwarding(bool on, const std::string &collector)
{
   strcpy(g_auditLogKey, on ? "userdb-bench-audit-key" : "");
   std::wstring server = on ? std::wstring(collector.begin(), collector.end()) : L"none";
   ConfigWriteStr(L"AuditLog.External.Server", server.c_str(), true);
   InitAuditLog();
}

bool RunAuditWriteBench(const UserDBBenchOptions &options)
{
   NetworkNamespace peer("ovuabench", PeerNetwork());
   if (!peer.unavailable().empty())
   {
      printf("UA-2: %s\n", peer.unavailable().c_str());
      return false;
   }
   char address[64];
   std::string collector = peer.farEnd().toStringA(address);
   RsyslogPeer rsyslog("ovuabench-rsyslog", "",
                       "module(load=\"imudp\")\ninput(type=\"imudp\" address=\"" + collector + "\" port=\"514\")\n*.* action(type=\"omfile\" file=\"/dev/null\")\n", &peer);
   if (!rsyslog.running())
   {
      printf("UA-2: rsyslogd cannot be started\n");
      return false;
   }

   std::vector<double> off, on;
   for (int round = 0; round < options.rounds; round++)
   {
      for (bool sealed : {false, true})
      {
         SetSealAndForwarding(sealed, collector);
         (sealed ? on : off).push_back(WriteRound(options.auditRecordsPerThread));
         FlushUserDBBenchWriter();
      }
   }
   SetSealAndForwarding(false, collector);

   double ratio = Median(on) / Median(off);
   printf("UA-2: %d threads x %d records, median of %d alternating rounds\n", WRITING_THREADS, options.auditRecordsPerThread,
          options.rounds);
   printf("UA-2 seal and forwarding off: %.0f records/s\n", Median(off));
   printf("UA-2 seal and forwarding on:  %.0f records/s\n", Median(on));
   printf("UA-2 ratio: %.2f (goal >= 0.5)\n", ratio);
   return true;
}
