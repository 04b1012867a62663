// Feeds arbitrary OVCP messages from a node's agent to the server's handlers
// of what agents send on their own: events, pushed values, one cached value,
// bulks of cached values and relayed SNMP traps. The first input byte picks
// the handler; the rest is the message as the agent sent it.
#include "fuzz-server.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-comm-snmp-traps.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node.h>
#include <ovcore-kernel-settings.h>

#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovsnmp.h>
#include <ovsrv-agent-errors.h>

#include <memory>
#include <vector>

namespace
{
// Agent links take compressed messages; the fuzzer's inputs stay far below.
constexpr size_t FUZZ_MAX_INFLATED_SIZE = 1048576;

// The handlers as the link's receiver calls them, without a socket: what
// they answer goes nowhere.
class FuzzConnection : public AgentConnectionEx
{
 public:
   explicit FuzzConnection(uint32_t nodeId) : AgentConnectionEx(nodeId, FuzzNodeAddress(), 4700, nullptr, false) {}

   void handle(uint8_t selector, OVCPMessage *msg)
   {
      switch (selector % 5)
      {
         case 0:
            onTrap(msg);
            break;
         case 1:
            onDataPush(msg);
            break;
         case 2:
            processCollectedData(msg);
            break;
         case 3:
         {
            OVCPMessage reply(CMD_REQUEST_COMPLETED, msg->getId());
            processBulkCollectedData(msg, &reply);
            break;
         }
         default:
            onSnmpTrap(msg);
            break;
      }
   }
};

// Items of each origin the handlers look up: by name for pushed values, by
// id for cached ones.
void AddItems(const std::shared_ptr<Node> &node)
{
   g_agentDefaultCacheMode = AGENT_CACHE_ON;
   struct
   {
      uint32_t id;
      const wchar_t *name;
      int origin;
      int dataType;
   } items[] = {{501, L"push.metric", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32},
                {502, L"agent.metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32},
                {503, L"agent.text", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING},
                {504, L"agent.float", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT}};
   for (const auto &i : items)
      node->addDCObject(new DCItem(i.id, i.name, i.origin, i.dataType, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node),
                        false, false);
}

FuzzConnection *Prepare()
{
   std::shared_ptr<Node> node = StartFuzzServer();
   AddItems(node);
   // Kept for the whole run: acknowledgements and replies still queued refer to it.
   static auto connection = std::make_shared<FuzzConnection>(node->getId());
   return connection.get();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzConnection *connection = Prepare();
   if (size < 1)
      return 0;
   std::vector<uint8_t> copy(data + 1, data + size); // exact size, so ASan sees any over-read
   std::unique_ptr<OVCPMessage> msg(
       OVCPMessage::deserialize(reinterpret_cast<const OVCP_MESSAGE *>(copy.data()), copy.size(), OVCP_VERSION, FUZZ_MAX_INFLATED_SIZE));
   if (msg == nullptr)
      return 0;
   connection->handle(data[0], msg.get());
   TakeQueuedSnmpTraps();
   CollectFuzzOutput();
   return 0;
}
