// Relayed trap rates: v2c and v3 traps sent to the test agent's relay and to snmptrapd, each
// rate taken from the first send to the last arrival its counter saw.
#include "relayed-traps.h"
#include "bench-snmp-agent.h"
#include "bench-snmp-traps.h"
#include "median.h"
#include "test-agent-trap-relay.h"
#include "test-agent.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-comm-snmp-traps.h>
#include <ovcore-comm-traffic.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>

#include <ovsnmp.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Measures how many SNMP traps per second arrive over the agent relay and, as the yardstick, at
// snmptrapd. RunRelayedTrapCases links a node to the test agent, puts a relay on the agent's
// session and encodes one batch of traps per SNMP version. DeliveryRate sends that batch over
// loopback UDP to one port at a time and learns from the caller's counter how many arrived. The
// medians of the two series give the printed ratio.
const InetAddress DEVICE_ADDRESS(0x0A6400C8u); // 10.100.0.200
// A run ends when nothing more arrived for this long.
constexpr int STALL_MS = 1000;

// Traps per second from the first send to the last arrival the counter saw.
double DeliveryRate(uint16_t port, const std::vector<std::vector<uint8_t>> &traps, const std::function<size_t()> &arrived)
{
   int s = socket(AF_INET, SOCK_DGRAM, 0);
   sockaddr_in target = {};
   target.sin_family = AF_INET;
   target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   target.sin_port = htons(port);
   // The counters run on from run to run, so only growth beyond this reading counts as this run's
   // arrivals.
   size_t before = arrived();
   auto start = std::chrono::steady_clock::now();
   for (const std::vector<uint8_t> &trap : traps)
      sendto(s, trap.data(), trap.size(), 0, reinterpret_cast<sockaddr *>(&target), sizeof(target));
   close(s);
   size_t count = 0;
   auto lastArrival = start;
   while (count < traps.size())
   {
      // An arrival is noticed at the next poll, so its time can be some 5 ms late.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      size_t now = arrived() - before;
      auto time = std::chrono::steady_clock::now();
      if (now > count)
      {
         count = now;
         lastArrival = time;
      }
      else if (std::chrono::duration_cast<std::chrono::milliseconds>(time - lastArrival).count() > STALL_MS)
      {
         break;
      }
   }
   if (count < traps.size())
      fprintf(stderr, "agent-push-bench: %zu of %zu traps sent to port %u arrived\n", count, traps.size(), port);
   // The final stall stays out of the rate: 900 of 1000 traps, the last seen after 0.3 s, give 900
   // / 0.3 = 3000 traps/s, though the loop waited a second longer. With no arrival lastArrival is
   // still start, and the rate is 0.
   double seconds = std::chrono::duration<double>(lastArrival - start).count();
   return (seconds > 0) ? static_cast<double>(count) / seconds : 0;
}

} // namespace

void RunRelayedTrapCases(TestAgent &agent, int repetitions, int packets)
{
   const Agent &peer = TheAgent();
   if (peer.trapPort == 0)
   {
      printf("  relayed traps: not measured (no snmptrapd)\n");
      return;
   }
   auto agentNode = std::make_shared<Node>(L"bench-trap-proxy", InetAddress(0x0A640001u + 200), 0);
   NetObjInsert(agentNode, true, false);
   auto device = std::make_shared<Node>(L"bench-trap-device", DEVICE_ADDRESS, 0);
   NetObjInsert(device, true, false);
   auto connection = std::make_shared<AgentConnectionEx>(agentNode->getId(), InetAddress(INADDR_LOOPBACK), agent.port(), nullptr, false);
   if (!connection->connect())
   {
      printf("  relayed traps: not measured (no link to the test agent)\n");
      return;
   }
   // The relay works on a session of the test agent, so it can only be made once connect() has
   // succeeded.
   TestAgentTrapRelay relay(agent.waitForSession(agent.sessions().size(), 5000), 1, DEVICE_ADDRESS);
   relay.start();
   printf("  (the test agent relays on port %u, snmptrapd listens on port %u)\n", relay.port(), peer.trapPort);

   for (SNMP_Version version : {SNMP_VERSION_2C, SNMP_VERSION_3})
   {
      device->setSnmpSecurityContext((version == SNMP_VERSION_3) ? V3TrapContext(peer) : SNMP_SecurityContext("public"));
      // Encoded once per version, so both receivers and all repetitions get the same bytes and
      // encoding is never timed.
      std::vector<std::vector<uint8_t>> traps = EncodedTraps(version, peer, packets);
      std::vector<double> ours, theirs;
      for (int r = 0; r < repetitions; r++)
      {
         ours.push_back(DeliveryRate(relay.port(), traps, [] { return static_cast<size_t>(GetReceivedSnmpTrapCount()); }));
         // Clears out what the relayed run queued, between the two timed runs so that neither pays
         // for it.
         TakeQueuedSnmpTraps();
         theirs.push_back(DeliveryRate(peer.trapPort, traps, [&peer] { return NotificationLines(peer.trapLog); }));
      }
      double ratio = Median(ours) / Median(theirs);
      printf("  %-10s %12.0f traps/s    snmptrapd %9.0f traps/s   %5.2fx (goal >= 0.5: %s)\n", (version == SNMP_VERSION_3) ? "v3 traps" : "v2c traps",
             Median(ours), Median(theirs), ratio, (ratio >= 0.5) ? "met" : "MISSED");
   }
   connection->disconnect();
}
