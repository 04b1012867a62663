// Event forwarders on a SQLite file made by the creation scripts.
// EF-1: 50,000 events through an "snmptrap" forwarder (SNMPv2c traps) to the
// snmptrapd of scripts/snmpd-test-server.sh, sent against received, beside
// the same number of traps sent by net-snmp's snmptrap command in a loop to
// the same snmptrapd in the same run. Goal: the forwarder's lossless rate
// (paced until snmptrapd takes in every trap) at least twice the command's.
// EF-2: 10,000 events through an "isc" forwarder to the inter-server
// listener of this process on port 4702, over this host's own non-loopback
// address: events a second, and what one connection (set-up, version and
// service requests, tear-down) costs, measured alone.
#include "bench-core-database.h"
#include "bench-snmp-agent.h"
#include "bench-snmp-traps.h"

#include "event-forwarder.h"
#include "isc-listener.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-templates.h>
#include <ovcore-events.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovsrv-isc.h>

#include <ifaddrs.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace
{
constexpr int TRAPS = 50000;
constexpr int ISC_EVENTS = 10000;
constexpr int CONNECTS = 1000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
   return std::chrono::duration<double>(Clock::now() - since).count();
}

double s_commandRate = 0;

bool StartServer()
{
   static bool started = []
   {
      if (!StartCoreDatabase("forwarders.db"))
         return false;
      ConfigWriteInt(L"EventForwarders.MaxQueueSize", 0, true);
      ReloadEvents();
      InitEventForwarders();
      return true;
   }();
   return started;
}

json_t *Forwarder(const wchar_t *name)
{
   return GetEventForwarderByName(name, false);
}

// Waits until the forwarder has taken count events and queues none.
void WaitForWorker(const wchar_t *name, int count)
{
   while (true)
   {
      json_t *json = Forwarder(name);
      bool done = (json_integer_value(json_object_get(json, "messageCount")) >= count) &&
                  (json_integer_value(json_object_get(json, "queueSize")) == 0);
      json_decref(json);
      if (done)
         return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
   }
}

// The receiver's lines once they stop growing for a second.
size_t SettledLines(const std::string &log)
{
   size_t lines = NotificationLines(log);
   while (true)
   {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      size_t now = NotificationLines(log);
      if (now == lines)
         return lines;
      lines = now;
   }
}

void SnmptrapCommand(benchmark::State &state)
{
   const Agent &peer = TheAgent();
   if (peer.trapPort == 0)
   {
      state.SkipWithError("no snmptrapd");
      return;
   }
   for (auto _ : state)
   {
      size_t before = SettledLines(peer.trapLog);
      std::string command = "for i in $(seq " + std::to_string(TRAPS) +
                            "); do snmptrap -v 2c -c public 127.0.0.1:" + std::to_string(peer.trapPort) +
                            " '' .1.3.6.1.4.1.57163.1.0.2 .1.3.6.1.4.1.57163.1.1.3.0 s \"Node is down\" || exit 1; done";
      Clock::time_point start = Clock::now();
      int rc = system(("(" + command + ") >/dev/null 2>&1").c_str());
      double seconds = Seconds(start);
      size_t received = SettledLines(peer.trapLog) - before;
      if (rc != 0)
      {
         state.SkipWithError("snmptrap failed");
         return;
      }
      s_commandRate = (received == TRAPS) ? TRAPS / seconds : 0;
      state.counters["sent_per_s"] = TRAPS / seconds;
      state.counters["received"] = static_cast<double>(received);
   }
}

struct TrapRun
{
   double seconds;
   size_t received;
   int64_t failed;
};

// TRAPS events through a new forwarder, at most perSecond of them a second
// (0: as fast as they can be queued).
TrapRun SendTraps(const std::string &configuration, const std::string &trapLog, double perSecond)
{
   CreateEventForwarder(L"bench-traps", L"bench", L"snmptrap", json_loads(configuration.c_str(), 0, nullptr));
   size_t before = SettledLines(trapLog);
   Event event;
   event.initFromTemplate(*FindEventTemplateByCode(SYS_NODE_DOWN), 1);
   event.expandMessageText();
   Clock::time_point start = Clock::now();
   for (int i = 0; i < TRAPS; i++)
   {
      if (perSecond > 0)
         std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(i / perSecond)));
      ForwardEventToForwarder(L"bench-traps", &event, L"", nullptr);
   }
   WaitForWorker(L"bench-traps", TRAPS);
   TrapRun run;
   run.seconds = Seconds(start);
   run.received = SettledLines(trapLog) - before;
   json_t *json = Forwarder(L"bench-traps");
   run.failed = json_integer_value(json_object_get(json, "failureCount"));
   json_decref(json);
   DeleteEventForwarder(L"bench-traps");
   return run;
}

// Unpaced first, sent against received; then paced, halving the rate from
// 40,000 a second until snmptrapd takes in every trap, which gives the
// sender's lossless rate to set beside the command's.
void SnmpTrapForwarder(benchmark::State &state)
{
   const Agent &peer = TheAgent();
   if (peer.trapPort == 0 || !StartServer())
   {
      state.SkipWithError("no snmptrapd or no database");
      return;
   }
   std::string configuration = R"({"hostname":"127.0.0.1","community":"public","port":)" + std::to_string(peer.trapPort) + "}";
   for (auto _ : state)
   {
      TrapRun unpaced = SendTraps(configuration, peer.trapLog, 0);
      state.counters["failed"] = static_cast<double>(unpaced.failed);
      state.counters["sent_per_s"] = TRAPS / unpaced.seconds;
      state.counters["received"] = static_cast<double>(unpaced.received);
      state.counters["lost"] = static_cast<double>(TRAPS) - static_cast<double>(unpaced.received);

      double lossless = 0;
      for (double rate = 40000; rate >= 250 && lossless == 0; rate /= 2)
      {
         TrapRun paced = SendTraps(configuration, peer.trapLog, rate);
         if (paced.received == TRAPS)
            lossless = TRAPS / paced.seconds;
      }
      state.counters["lossless_per_s"] = lossless;
      if (s_commandRate > 0)
         state.counters["vs_snmptrap"] = lossless / s_commandRate;
   }
}

InetAddress LocalAddress()
{
   ifaddrs *list;
   InetAddress found;
   if (getifaddrs(&list) != 0)
      return found;
   for (ifaddrs *entry = list; entry != nullptr && !found.isValid(); entry = entry->ifa_next)
   {
      if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET)
      {
         InetAddress address = InetAddress::createFromSockaddr(entry->ifa_addr);
         if (address.isValidUnicast())
            found = address;
      }
   }
   freeifaddrs(list);
   return found;
}

class QuietISC : public ISC
{
 public:
   explicit QuietISC(const InetAddress &address) : ISC(address, ISC_DEFAULT_PORT) {}
   ~QuietISC() override
   {
      disconnect();
      if (m_receiverThread != INVALID_THREAD_HANDLE)
         ThreadJoin(m_receiverThread);
      m_receiverThread = INVALID_THREAD_HANDLE;
   }
   void printMessage(const wchar_t *, ...) override {}
};

void IscForwarder(benchmark::State &state)
{
   InetAddress local = LocalAddress();
   if (!local.isValid() || !StartServer())
   {
      state.SkipWithError("no non-loopback address or no database");
      return;
   }
   static bool listening = StartISCListenerOnPort(ISC_DEFAULT_PORT, nullptr);
   if (!listening)
   {
      state.SkipWithError("port 4702 is taken");
      return;
   }
   ConfigWriteStr(L"ISC.AllowedPeers", local.toString(), true);
   ConfigWriteStr(L"Events.ReceiveForwardedEvents", L"1", true);
   auto node = std::make_shared<Node>(L"isc-source", InetAddress(0x0A380001), 0);
   NetObjInsert(node, true, false);
   char *address = local.toString().getUTF8String();
   std::string configuration = std::string("{\"hostname\":\"") + address + "\"}";
   MemFree(address);
   for (auto _ : state)
   {
      CreateEventForwarder(L"bench-isc", L"bench", L"isc", json_loads(configuration.c_str(), 0, nullptr));
      Event event;
      event.initFromTemplate(*FindEventTemplateByCode(SYS_NODE_DOWN), 1);
      Clock::time_point start = Clock::now();
      for (int i = 0; i < ISC_EVENTS; i++)
         ForwardEventToForwarder(L"bench-isc", &event, L"", node);
      WaitForWorker(L"bench-isc", ISC_EVENTS);
      double seconds = Seconds(start);
      json_t *json = Forwarder(L"bench-isc");
      state.counters["failed"] = static_cast<double>(json_integer_value(json_object_get(json, "failureCount")));
      json_decref(json);
      DeleteEventForwarder(L"bench-isc");
      size_t posted = 0;
      for (Event *e = g_eventQueue.get(); e != nullptr; e = g_eventQueue.get())
      {
         posted++;
         delete e;
      }

      start = Clock::now();
      for (int i = 0; i < CONNECTS; i++)
      {
         QuietISC isc(local);
         isc.connect(ISC_SERVICE_EVENT_FORWARDER, nullptr, false);
         isc.disconnect();
      }
      state.counters["connect_us"] = Seconds(start) * 1e6 / CONNECTS;
      state.counters["events_per_s"] = ISC_EVENTS / seconds;
      state.counters["event_us"] = seconds * 1e6 / ISC_EVENTS;
      state.counters["posted"] = static_cast<double>(posted);
   }
}
} // namespace

BENCHMARK(SnmptrapCommand)->Name("EF-1/snmptrap-command")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(SnmpTrapForwarder)->Name("EF-1/snmptrap-forwarder")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(IscForwarder)->Name("EF-2/isc-forwarder")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
