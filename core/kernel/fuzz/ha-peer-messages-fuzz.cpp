// Feeds arbitrary messages of an authenticated cluster peer to what the
// channel does with them, on the fuzz targets' server core whose node holds
// single-value items of three data types and a table. The first byte picks
// the code (the five the peer sends, or one it does not); the rest is a run
// of fields, each a selector (two bytes: 0 the element count, 1 the flags,
// 2 the sequence number, else an offset into the value list), a type byte
// and its value. A batch is also applied as the standby applies it, each
// value to the real sink.
#include "../../comm/fuzz/fuzz-input.h"
#include "../../comm/fuzz/fuzz-server.h"
#include "ha-data-feed.h"
#include "ha-peer-session.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-nodes-node.h>
#include <ovcore-server-ha-sync.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <string>
#include <vector>

namespace
{
const uint16_t CODES[] = {CMD_HA_HEARTBEAT, CMD_HA_JOURNAL_UPDATE, CMD_HA_APPLIER_STATUS, CMD_HA_DEMOTE, CMD_HA_DCI_VALUES, CMD_HA_HELLO + 0x100};

std::string Text(FuzzInput *in)
{
   std::vector<uint8_t> bytes = in->bytes(in->byte());
   return std::string(bytes.begin(), bytes.end());
}

void PrepareNode()
{
   std::shared_ptr<Node> node = StartFuzzServer();
   static const int dataTypes[] = {DCI_DATA_TYPE_INT32, DCI_DATA_TYPE_STRING, DCI_DATA_TYPE_FLOAT};
   for (uint32_t i = 0; i < 3; i++)
      node->addDCObject(new DCItem(900 + i, L"Metric", DCI_ORIGIN_PUSH, dataTypes[i], DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                                   nullptr, node, L"Fed metric"),
                        false, false);
   node->addDCObject(
       new DCTable(903, L"Table", DCI_ORIGIN_PUSH, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node, L"Fed table"), false,
       false);
   HADataFeedSetValueSink(HAFeedValueToItem);
}

uint32_t FieldId(uint16_t selector)
{
   switch (selector)
   {
      case 0:
         return VID_NUM_ELEMENTS;
      case 1:
         return VID_FLAGS;
      case 2:
         return VID_SEQUENCE_NUMBER;
      default:
         return VID_LIST_BASE + selector - 3;
   }
}

void SetField(OVCPMessage *message, uint32_t id, FuzzInput *in)
{
   switch (in->byte() % 6)
   {
      case 0:
         message->setField(id, in->dword());
         break;
      case 1:
         message->setField(id, static_cast<int64_t>(in->qword()));
         break;
      case 2:
         message->setField(id, static_cast<int16_t>(in->word()));
         break;
      case 3:
         message->setFieldFromUtf8String(id, Text(in).c_str());
         break;
      case 4:
      {
         std::string bytes = Text(in);
         message->setField(id, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
         break;
      }
      default:
         message->setField(id, static_cast<double>(static_cast<int64_t>(in->qword())));
         break;
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool prepared = (PrepareNode(), true);
   (void)prepared;

   FuzzInput in(data, size);
   OVCPMessage message(CODES[in.byte() % (sizeof(CODES) / sizeof(CODES[0]))], 0, 5);
   while (!in.empty())
   {
      uint32_t id = FieldId(in.word());
      SetField(&message, id, &in);
   }
   DispatchAuthenticatedPeerMessage(message);
   if (message.getCode() == CMD_HA_DCI_VALUES)
      HADataFeedApply(message);
   CollectFuzzOutput();
   return 0;
}
