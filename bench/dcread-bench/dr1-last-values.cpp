// DR-1: clients (16 connections) read the last values of one node's items
// (1,000) by their identifiers (CMD_GET_LAST_VALUES_BY_DCI_ID), each asking
// again when its answer came, for a fixed time. The client sessions look up
// every entry, check the user's read right and let each item write its
// block; the raw path is the session benchmark's echo server answering the
// same requests with the same reply, encoded once. Goal: the sessions'
// requests a second at least 0.5 of the echo server's, on the median of
// alternating runs.
#include "bench-target.h"
#include "dcread-cases.h"
#include "dcread-server.h"
#include "median.h"
#include "session-swarm.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr uint32_t READER_USER = 100;
constexpr uint32_t ENTRY_SIZE = 10;
constexpr double LAST_VALUES_GOAL = 0.5;
constexpr uint32_t DRAIN_QUIET_MS = 300;
constexpr uint32_t DRAIN_LIMIT_MS = 10000;

struct ValuedNode
{
   std::shared_ptr<Node> node;
   std::vector<std::shared_ptr<DCObject>> items;
};

// The server's node, which the reader may read, with push items that each hold a value.
ValuedNode CreateValuedNode(const std::shared_ptr<Node> &node, int itemCount)
{
   ValuedNode valued;
   valued.node = node;
   valued.node->setUserAccess(READER_USER, ACCESS_READ);
   for (int i = 0; i < itemCount; i++)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), String::format(L"Bench.Value.%d", i), DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT64,
                             DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, valued.node);
      valued.node->addDCObject(item, false, false);
      std::shared_ptr<DCObject> shared = valued.node->getDCObjectById(item->getId(), 0);
      valued.node->processNewDCValue(shared, Timestamp::now(), String::format(L"%d", 1000000 + i), nullptr, false);
      valued.items.push_back(shared);
   }
   return valued;
}

OVCPMessage LastValuesRequest(const ValuedNode &valued)
{
   OVCPMessage msg(CMD_GET_LAST_VALUES_BY_DCI_ID, 0);
   msg.setField(VID_NUM_ITEMS, static_cast<uint32_t>(valued.items.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &item : valued.items)
   {
      msg.setField(base, valued.node->getId());
      msg.setField(base + 1, item->getId());
      msg.setField(base + 2, static_cast<uint32_t>(0));
      base += ENTRY_SIZE;
   }
   return msg;
}

// The reply the sessions send, as its items fill it.
OVCPMessage LastValuesReply(const ValuedNode &valued)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, 0);
   uint32_t base = VID_LIST_BASE;
   for (const auto &item : valued.items)
   {
      item->fillLastValueSummaryMessage(&reply, base, L"", L"");
      base += DCObject::LAST_VALUE_RECORD_SIZE;
   }
   reply.setField(VID_NUM_ITEMS, static_cast<uint32_t>(valued.items.size()));
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   return reply;
}

void ReadAsTheReader()
{
   EnumerateClientSessions([](ClientSession *session) { session->setUserForTest(READER_USER, 0); });
}

struct PathRuns
{
   const char *name;
   SessionSwarm swarm;
   std::vector<double> rates, p99s;

   PathRuns(const char *pathName, int threads) : name(pathName), swarm(threads) {}
};

void RunPath(const DcReadOptions &options, const OVCPMessage &request, PathRuns *path)
{
   RequestFigures f = path->swarm.runRepeated(request, static_cast<uint32_t>(options.lastValueSeconds) * 1000);
   path->rates.push_back(f.requestsPerSecond);
   path->p99s.push_back(f.p99Ms);
   printf("    %-16s %9.1f requests/s  p99 %8.2f ms  CPU %7.1f us a request  (%lld answered)\n", path->name, f.requestsPerSecond, f.p99Ms,
          f.cpuUsPerRequest, static_cast<long long>(f.answered));
   fflush(stdout);
   path->swarm.discardArrived(DRAIN_QUIET_MS, DRAIN_LIMIT_MS);
}

} // namespace

bool RunLastValuesCase(const DcReadOptions &options, DcReadServer &server)
{
   ValuedNode valued = CreateValuedNode(server.node, options.lastValueItems);
   OVCPMessage request = LastValuesRequest(valued);
   OVCPMessage reply = LastValuesReply(valued);
   std::unique_ptr<BenchTarget> echo = StartEchoTarget(CMD_GET_LAST_VALUES_BY_DCI_ID, &reply);
   if (echo == nullptr)
   {
      fprintf(stderr, "dcread-bench: the echo server does not start\n");
      return false;
   }

   PathRuns sessions("client sessions", options.driverThreads);
   PathRuns raw("echo server", options.driverThreads);
   int connections = options.lastValueConnections;
   if (!sessions.swarm.connect(server.sessions->port(), connections, true) || !server.sessions->admit(connections) ||
       !raw.swarm.connect(echo->port(), connections, true))
   {
      fprintf(stderr, "dcread-bench: the DR-1 connections did not all connect\n");
      return false;
   }
   ReadAsTheReader();

   OVCP_MESSAGE *serialized = reply.serialize(false);
   printf("DR-1: last values of %d items on one node over %d connections, %d s a run; a reply of %u bytes\n", options.lastValueItems,
          connections, options.lastValueSeconds, ntohl(serialized->size));
   MemFree(serialized);
   for (int run = 0; run < options.runs; run++)
   {
      printf("  run %d\n", run + 1);
      // Alternate the order so neither path always runs on a warmer machine.
      RunPath(options, request, (run % 2 == 0) ? &sessions : &raw);
      RunPath(options, request, (run % 2 == 0) ? &raw : &sessions);
   }
   double ratio = Median(sessions.rates) / Median(raw.rates);
   printf("  median of %d runs\n", options.runs);
   printf("    %-16s %9.1f requests/s  p99 %8.2f ms\n", sessions.name, Median(sessions.rates), Median(sessions.p99s));
   printf("    %-16s %9.1f requests/s  p99 %8.2f ms\n", raw.name, Median(raw.rates), Median(raw.p99s));
   printf("    sessions / echo server %.2f  (goal >= %.1f: %s)\n", ratio, LAST_VALUES_GOAL, (ratio >= LAST_VALUES_GOAL) ? "met" : "NOT met");
   fflush(stdout);
   return true;
}
