// Bulk messages of cached values (8192 elements each) from the test agent
// through the server's agent connections into the items of their nodes, on
// 1 link and on 50, beside the same messages decoded and walked without any
// processing, in the same run. The items have no transformation or
// thresholds and no database writer runs, so a value's processing ends
// where it would be queued for storage. Goal: at least 0.5 of the walk's
// rate and at least 100,000 values per second of the process's processor
// time.
// Then relayed v2c and v3 traps beside snmptrapd (relayed-traps.h).
//   agent-push-bench [-n repetitions] [-m messages per link on 1 link] [-p traps a run]
#include "bench-core-main.h"
#include "config-internal.h"
#include "median.h"
#include "bulk-links.h"
#include "relayed-traps.h"
#include "writer-case.h"
#include "test-agent-values.h"
#include "test-agent.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-kernel-settings.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvagent.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int ITEMS_PER_NODE = 64;
constexpr int64_t BASE_MS = INT64_C(1760000000000);
constexpr uint32_t FIRST_ITEM_ID = 1000;

struct Settings
{
   int repetitions = 3;
   int messagesOnOneLink = 24;
   int traps = 2000;
};

double ProcessorSeconds()
{
   rusage usage;
   getrusage(RUSAGE_SELF, &usage);
   return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

std::vector<uint8_t> EncodedBulk(uint32_t requestId, int messageIndex)
{
   BulkAgentValues bulk;
   for (int i = 0; i < ELEMENTS; i++)
   {
      int64_t sequence = static_cast<int64_t>(messageIndex) * ELEMENTS + i;
      bulk.elements.push_back({FIRST_ITEM_ID + static_cast<uint32_t>(i % ITEMS_PER_NODE), DCI_ORIGIN_AGENT, DCO_TYPE_ITEM, uuid(),
                               BASE_MS + sequence, std::to_wstring(sequence % 1000)});
   }
   OVCPMessage msg(CMD_DCI_DATA, requestId);
   FillBulkValues(msg, bulk);
   OVCP_MESSAGE *raw = msg.serialize(false);
   const uint8_t *bytes = reinterpret_cast<const uint8_t *>(raw);
   std::vector<uint8_t> encoded(bytes, bytes + ntohl(raw->size));
   MemFree(raw);
   return encoded;
}

namespace
{

std::shared_ptr<Node> NodeWithItems(int index)
{
   auto node = std::make_shared<Node>((L"bench-node-" + std::to_wstring(index)).c_str(), InetAddress(0x0A640000u + index + 1), 0);
   NetObjInsert(node, true, false);
   for (int i = 0; i < ITEMS_PER_NODE; i++)
      node->addDCObject(new DCItem(FIRST_ITEM_ID + i, (L"bench.item." + std::to_wstring(i)).c_str(), DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32,
                                   DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node),
                        false, false);
   return node;
}

} // namespace

std::vector<Link> ConnectLinks(TestAgent &agent, int count, int messagesPerLink, int *nodeCounter)
{
   std::vector<Link> links;
   for (int i = 0; i < count; i++)
   {
      Link link;
      link.node = NodeWithItems((*nodeCounter)++);
      link.connection = std::make_shared<AgentConnectionEx>(link.node->getId(), InetAddress(INADDR_LOOPBACK), agent.port(), nullptr, false);
      if (!link.connection->connect())
      {
         fprintf(stderr, "agent-push-bench: cannot connect to the test agent\n");
         exit(1);
      }
      link.session = agent.waitForSession(agent.sessions().size(), 5000);
      for (int m = 0; m < messagesPerLink; m++)
         link.messages.push_back(EncodedBulk(0x60000000u + static_cast<uint32_t>(m), m));
      links.push_back(std::move(link));
   }
   return links;
}

namespace
{

struct Rate
{
   double valuesPerSecond;
   double valuesPerProcessorSecond;
};

// Runs one body per link on a thread each; values are all links' elements.
Rate Measure(std::vector<Link> &links, const std::function<bool(Link &)> &body)
{
   double processorStart = ProcessorSeconds();
   auto start = std::chrono::steady_clock::now();
   std::atomic<bool> failed{false};
   std::vector<std::thread> threads;
   for (Link &link : links)
      threads.emplace_back([&, l = &link] {
         if (!body(*l))
            failed = true;
      });
   for (std::thread &t : threads)
      t.join();
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   double processor = ProcessorSeconds() - processorStart;
   if (failed)
      fprintf(stderr, "agent-push-bench: a batch was not accepted\n");
   double values = 0;
   for (const Link &link : links)
      values += static_cast<double>(link.messages.size()) * ELEMENTS;
   return {values / seconds, values / processor};
}

} // namespace

bool SendThroughLink(Link &link)
{
   for (std::vector<uint8_t> &bytes : link.messages)
   {
      auto raw = reinterpret_cast<OVCP_MESSAGE *>(bytes.data());
      if (!link.session->sendRaw(raw))
         return false;
      std::unique_ptr<OVCPMessage> reply = link.session->waitForMessage(CMD_REQUEST_COMPLETED, ntohl(raw->id), 60000);
      if ((reply == nullptr) || (reply->getFieldAsUInt32(VID_RCC) != ERR_SUCCESS))
         return false;
   }
   return true;
}

namespace
{

// The baseline: the same messages decoded and every element's fields read.
bool DecodeAndWalk(Link &link)
{
   uint64_t sum = 0;
   for (const std::vector<uint8_t> &bytes : link.messages)
   {
      std::unique_ptr<OVCPMessage> msg(OVCPMessage::deserialize(reinterpret_cast<const OVCP_MESSAGE *>(bytes.data()), bytes.size()));
      if (msg == nullptr)
         return false;
      int count = msg->getFieldAsInt16(VID_NUM_ELEMENTS);
      wchar_t value[256];
      for (int i = 0; i < count; i++)
      {
         uint32_t base = VID_LIST_BASE + static_cast<uint32_t>(i) * 10;
         sum += msg->getFieldAsUInt32(base) + static_cast<uint64_t>(msg->getFieldAsInt16(base + 1)) +
                static_cast<uint64_t>(msg->getFieldAsInt16(base + 2)) + (msg->getFieldAsGUID(base + 3).isNull() ? 1 : 0) +
                msg->getFieldAsUInt32(base + 6) + static_cast<uint64_t>(msg->getFieldAsInt64(base + 7));
         msg->getFieldAsString(base + 5, value, 256);
         sum += value[0];
      }
   }
   return sum != 0;
}

void PrintCase(const char *name, const std::vector<Rate> &ours, const std::vector<Rate> &walk)
{
   std::vector<double> oursRates, walkRates, perCore;
   for (const Rate &r : ours)
   {
      oursRates.push_back(r.valuesPerSecond);
      perCore.push_back(r.valuesPerProcessorSecond);
   }
   for (const Rate &r : walk)
      walkRates.push_back(r.valuesPerSecond);
   double ratio = Median(oursRates) / Median(walkRates);
   double core = Median(perCore);
   printf("  %-10s %12.0f values/s   walk %12.0f values/s   %5.2fx (goal >= 0.5: %s)   %10.0f values per processor second (goal >= 100000: %s)\n",
          name, Median(oursRates), Median(walkRates), ratio, (ratio >= 0.5) ? "met" : "MISSED", core, (core >= 100000) ? "met" : "MISSED");
}

Settings ParseSettings(int argc, char *argv[])
{
   Settings settings;
   int ch;
   while ((ch = getopt(argc, argv, "n:m:p:")) != -1)
   {
      if (ch == 'n')
         settings.repetitions = std::max(1, atoi(optarg));
      else if (ch == 'm')
         settings.messagesOnOneLink = std::max(1, atoi(optarg));
      else if (ch == 'p')
         settings.traps = std::max(1, atoi(optarg));
   }
   return settings;
}
} // namespace

int BenchMain(int argc, char *argv[])
{
   Settings settings = ParseSettings(argc, argv);
   signal(SIGPIPE, SIG_IGN);
   // No database: no per-object data tables, and the limit the
   // connections read comes from the cache.
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   ConfigCache().store(L"DBWriter.MaxQueueSize", L"0");
   g_agentDefaultCacheMode = AGENT_CACHE_ON;
   g_agentConnectionThreadPool = ThreadPoolCreate(L"AGENT", 8, 256);
   TestAgent agent;
   if (!agent.start())
   {
      fprintf(stderr, "agent-push-bench: the test agent does not start\n");
      return 1;
   }
   int nodeCounter = 0;
   std::vector<Link> one = ConnectLinks(agent, 1, settings.messagesOnOneLink, &nodeCounter);
   std::vector<Link> fifty = ConnectLinks(agent, 50, std::max(1, settings.messagesOnOneLink / 8), &nodeCounter);

   std::vector<Rate> oneOurs, oneWalk, fiftyOurs, fiftyWalk;
   for (int r = 0; r < settings.repetitions; r++)
   {
      oneWalk.push_back(Measure(one, DecodeAndWalk));
      oneOurs.push_back(Measure(one, SendThroughLink));
      fiftyOurs.push_back(Measure(fifty, SendThroughLink));
      fiftyWalk.push_back(Measure(fifty, DecodeAndWalk));
      // The items' times must rise again in the next round.
      for (std::vector<Link> *links : {&one, &fifty})
         for (Link &link : *links)
            for (size_t m = 0; m < link.messages.size(); m++)
               link.messages[m] = EncodedBulk(0x60000000u + static_cast<uint32_t>((r + 1) * 1000 + m),
                                              static_cast<int>((r + 1) * link.messages.size() + m));
   }
   printf("Cached values in bulk (%d elements a message), medians of %d runs:\n", ELEMENTS, settings.repetitions);
   PrintCase("1 link", oneOurs, oneWalk);
   PrintCase("50 links", fiftyOurs, fiftyWalk);
   printf("Cached values in bulk stored by the database writers on PostgreSQL, medians of %d runs:\n", settings.repetitions);
   RunWriterCase(agent, settings.repetitions, settings.messagesOnOneLink, &nodeCounter);
   printf("Relayed SNMP traps (%d a run), medians of %d runs:\n", settings.traps, settings.repetitions);
   RunRelayedTrapCases(agent, settings.repetitions, settings.traps);

   for (std::vector<Link> *links : {&one, &fifty})
      for (Link &link : *links)
         link.connection->disconnect();
   agent.stop();
   return 0;
}
