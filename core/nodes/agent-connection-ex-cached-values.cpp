// Values an agent collected itself for items whose agent-side cache is on,
// sent one at a time or in bulk when it reconnects with a backlog. Both
// refuse while the data writers are over their limit, so the agent keeps
// what it has instead of flooding them.
#include "../comm/bulk-element-fields.h"
#include "../comm/bulk-item-cache.h"
#include "../comm/collected-value-time.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-datacoll-housekeeping.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-settings.h"

#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovshutdown.h>
#include <ovsrv-agent-errors.h>
#include <ovtable.h>
#include <ovuuid.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <vector>

#define MAX_BULK_ELEMENTS 8192
#define CACHED_VALUE_SIZE 256
#define PROGRESS_CHECK_ELEMENTS 64

// Per-element status bytes of a bulk reply.
#define BULK_NOT_PROCESSED 0
#define BULK_PROCESSED 1
#define BULK_REJECTED 2

static bool IsCachedOrigin(int origin)
{
   return (origin == DCI_ORIGIN_AGENT) || (origin == DCI_ORIGIN_SNMP) || (origin == DCI_ORIGIN_MODBUS);
}

static bool IsWriterOverloaded(int64_t limit, int64_t *queueSize)
{
   *queueSize = static_cast<int64_t>(GetIDataWriterQueueSize());
   return *queueSize >= limit;
}

// An item the agent now reports on works again.
static void ReactivateIfNotSupported(DCObject &item)
{
   if (item.getStatus() == ITEM_STATUS_NOT_SUPPORTED)
      item.setStatus(ITEM_STATUS_ACTIVE, true, false);
}

// What the agent reported for the item: a value (status 0) or the agent
// error of its collection. False only for a value the item refused.
// utf8Value, when not null, is a single value's text in UTF-8; owner is
// the target as the items' owner.
static bool ApplyCachedResult(DataCollectionTarget &target, const std::shared_ptr<DataCollectionOwner> &owner,
                              const std::shared_ptr<DCObject> &item, uint32_t status, Timestamp timestamp, const wchar_t *value,
                              const char *utf8Value, const std::shared_ptr<Table> &table)
{
   switch (status)
   {
      case ERR_SUCCESS:
      {
         if (item->getType() == DCO_TYPE_ITEM)
            return target.processCollectedItemValue(static_cast<DCItem &>(*item), owner, timestamp, value, utf8Value);
         ReactivateIfNotSupported(*item);
         bool accepted = target.processNewDCValue(item, timestamp, value, table, false);
         RaiseLastPollTime(item.get(), timestamp);
         return accepted;
      }
      case ERR_UNKNOWN_METRIC:
      case ERR_UNSUPPORTED_METRIC:
         ReactivateIfNotSupported(*item);
         item->processNewError(DCE_NOT_SUPPORTED, timestamp);
         return true;
      case ERR_NO_SUCH_INSTANCE:
         ReactivateIfNotSupported(*item);
         item->processNewError(DCE_NO_SUCH_INSTANCE, timestamp);
         return true;
      case ERR_INTERNAL_ERROR:
         item->processNewError(DCE_COLLECTION_ERROR, timestamp);
         return true;
      default:
         return true;
   }
}

// The value's text (cut to CACHED_VALUE_SIZE characters); when it came as
// ASCII and whole, also its UTF-8 form, which is the same bytes, in utf8 (of
// CACHED_VALUE_SIZE bytes) for the writers to store without converting it
// back. Null when the text has no such form.
static const char *ReadCachedValue(const OVCPField *field, wchar_t *text, char *utf8)
{
   if ((field != nullptr) && (field->type == OVCP_DT_UTF8_STRING) && (field->data.size() < CACHED_VALUE_SIZE))
   {
      const uint8_t *bytes = field->data.data();
      size_t length = field->data.size();
      size_t i = 0;
      for (; (i < length) && (bytes[i] != 0) && (bytes[i] < 0x80); i++)
      {
         text[i] = static_cast<wchar_t>(bytes[i]);
         utf8[i] = static_cast<char>(bytes[i]);
      }
      if (i == length)
      {
         text[length] = 0;
         utf8[length] = 0;
         return utf8;
      }
   }
   OVCPFieldAsString(field, text, CACHED_VALUE_SIZE);
   return nullptr;
}

std::shared_ptr<DataCollectionTarget> AgentConnectionEx::findCachedValueTarget(const std::shared_ptr<Node> &node, const uuid &guid,
                                                                             const wchar_t *operation, int element)
{
   if (guid.isNull())
      return node;
   std::shared_ptr<NetObj> object = FindObjectByGUID(guid);
   wchar_t guidText[64];
   wchar_t elementText[32] = L"";
   if (element >= 0)
      swprintf(elementText, 32, L" (element %d)", element);
   if (object == nullptr)
   {
      debugPrintf(5, L"AgentConnectionEx::%ls: cannot find target %ls with GUID %ls%ls", operation, (element >= 0) ? L"object" : L"node",
                  guid.toString(guidText), elementText);
      return nullptr;
   }
   if (!object->isDataCollectionTarget())
   {
      debugPrintf(5, L"AgentConnectionEx::%ls: object with GUID %ls%ls is not a data collection target", operation, guid.toString(guidText),
                  elementText);
      return nullptr;
   }
   return std::static_pointer_cast<DataCollectionTarget>(object);
}

std::shared_ptr<Node> AgentConnectionEx::findCollectingNode(const wchar_t *operation)
{
   if (m_nodeId == 0)
   {
      debugPrintf(5, L"AgentConnectionEx::%ls: node ID is 0 for agent session", operation);
      return nullptr;
   }
   std::shared_ptr<Node> node = findNodeById();
   if (node == nullptr)
      debugPrintf(5, L"AgentConnectionEx::%ls: cannot find node object (node ID = %u)", operation, m_nodeId);
   return node;
}

uint32_t AgentConnectionEx::processCollectedData(OVCPMessage *msg)
{
   if (IsShutdownInProgress())
      return ERR_RESOURCE_BUSY;
   std::shared_ptr<Node> node = findCollectingNode(L"processCollectedData");
   if (node == nullptr)
      return ERR_INTERNAL_ERROR;
   int origin = msg->getFieldAsInt16(VID_DCI_SOURCE_TYPE);
   if (!IsCachedOrigin(origin))
   {
      debugPrintf(5, L"AgentConnectionEx::processCollectedData: unsupported data source type %d", origin);
      return ERR_INTERNAL_ERROR;
   }
   int64_t queueSize;
   if (IsWriterOverloaded(m_pushedDataQueueLimit, &queueSize))
   {
      debugPrintf(5, L"AgentConnectionEx::processCollectedData: database writer queue is too large (%lld) - cannot accept new data", queueSize);
      return ERR_RESOURCE_BUSY;
   }
   std::shared_ptr<DataCollectionTarget> target =
       findCachedValueTarget(node, msg->getFieldAsGUID(VID_NODE_ID), L"processCollectedData", -1);
   if (target == nullptr)
      return ERR_INTERNAL_ERROR;

   uint32_t itemId = msg->getFieldAsUInt32(VID_DCI_ID);
   std::shared_ptr<DCObject> item = target->getDCObjectById(itemId, 0, true);
   if (item == nullptr)
   {
      debugPrintf(5, L"AgentConnectionEx::processCollectedData: cannot find DCI with ID %d on object %ls [%u]", itemId, target->getName(),
                  target->getId());
      return ERR_INTERNAL_ERROR;
   }
   int type = msg->getFieldAsInt16(VID_DCOBJECT_TYPE);
   if ((item->getType() != type) || (item->getOrigin() != origin) || (item->getAgentCacheMode() != AGENT_CACHE_ON))
   {
      debugPrintf(5, L"AgentConnectionEx::processCollectedData: DCI %ls [%u] on object %ls [%u] configuration mismatch",
                  item->getName().cstr(), itemId, target->getName(), target->getId());
      return ERR_INTERNAL_ERROR;
   }

   Timestamp timestamp = CollectedValueTime(msg->getFieldAsInt64(VID_TIMESTAMP_MS), msg->getFieldAsInt64(VID_TIMESTAMP));
   uint32_t status = msg->getFieldAsUInt32(VID_STATUS);
   debugPrintf(7, L"AgentConnectionEx::processCollectedData: processing DCI %ls [%d] (type=%d) (status=%d) on object %ls [%d]",
               item->getName().cstr(), itemId, type, status, target->getName(), target->getId());

   wchar_t value[CACHED_VALUE_SIZE] = L"";
   std::shared_ptr<Table> table;
   if (status == ERR_SUCCESS)
   {
      if (type == DCO_TYPE_TABLE)
      {
         table = std::make_shared<Table>(*msg);
         static_cast<DCTable *>(item.get())->updateResultColumns(table);
      }
      else if (type == DCO_TYPE_ITEM)
      {
         msg->getFieldAsString(VID_VALUE, value, CACHED_VALUE_SIZE);
      }
      else
      {
         debugPrintf(5, L"AgentConnectionEx::processCollectedData: invalid type %d of DCI %ls [%u] on object %ls [%u]", type,
                     item->getName().cstr(), itemId, target->getName(), target->getId());
         return ERR_INTERNAL_ERROR;
      }
   }
   return ApplyCachedResult(*target, target, item, status, timestamp, value, nullptr, table) ? ERR_SUCCESS : ERR_INTERNAL_ERROR;
}

const BulkItem *AgentConnectionEx::findBulkItem(BulkItemCache *items, const std::shared_ptr<Node> &node, uint32_t itemId, const uuid &guid,
                                                int element)
{
   const BulkItem *known = items->find(itemId, guid);
   if (known != nullptr)
      return known;
   std::shared_ptr<DataCollectionTarget> target = findCachedValueTarget(node, guid, L"processBulkCollectedData", element);
   if (target == nullptr)
      return nullptr;
   std::shared_ptr<DCObject> item = target->getDCObjectById(itemId, 0, true);
   if (item == nullptr)
   {
      debugPrintf(5, L"AgentConnectionEx::processBulkCollectedData: cannot find DCI with ID %u on object %ls [%u] (element %d)", itemId,
                  target->getName(), target->getId(), element);
      return nullptr;
   }
   int type = item->getType();
   int origin = item->getOrigin();
   int16_t cacheMode = item->getAgentCacheMode();
   std::shared_ptr<DataCollectionOwner> owner = target;
   return items->add(itemId, BulkItem{guid, std::move(target), std::move(owner), std::move(item), type, origin, cacheMode});
}

uint8_t AgentConnectionEx::processBulkElement(const OVCPField *const *fields, const std::shared_ptr<Node> &node, int element,
                                              BulkItemCache *items)
{
   int origin = static_cast<int16_t>(OVCPFieldAsInt64(fields[1]));
   if (!IsCachedOrigin(origin))
   {
      debugPrintf(5, L"AgentConnectionEx::processBulkCollectedData: unsupported data source type %d (element %d)", origin, element);
      return BULK_REJECTED;
   }
   auto itemId = static_cast<uint32_t>(OVCPFieldAsInt64(fields[0]));
   const BulkItem *known = findBulkItem(items, node, itemId, OVCPFieldAsGUID(fields[3]), element);
   if (known == nullptr)
      return BULK_REJECTED;
   DataCollectionTarget &target = *known->target;
   const std::shared_ptr<DCObject> &item = known->item;
   int type = static_cast<int16_t>(OVCPFieldAsInt64(fields[2]));
   if ((type != DCO_TYPE_ITEM) || (known->type != DCO_TYPE_ITEM) || (known->origin != origin) || (known->agentCacheMode != AGENT_CACHE_ON))
   {
      debugPrintf(5, L"AgentConnectionEx::processBulkCollectedData: DCI %ls [%u] on object %ls [%u] configuration mismatch (element %d)",
                  item->getName().cstr(), itemId, target.getName(), target.getId(), element);
      return BULK_REJECTED;
   }

   auto status = static_cast<uint32_t>(OVCPFieldAsInt64(fields[6]));
   // The item's name is copied under its lock: only for a line that is written.
   if (ovlog_is_object_debug_enabled(L"agent.conn", getDebugId(), 7))
      debugPrintf(
          7, L"AgentConnectionEx::processBulkCollectedData: processing DCI %ls [%u] (type=%d) (status=%d) on object %ls [%u] (element %d)",
          item->getName().cstr(), itemId, type, status, target.getName(), target.getId(), element);
   Timestamp timestamp = CollectedValueTime(OVCPFieldAsInt64(fields[7]), OVCPFieldAsInt64(fields[4]));
   // Not cleared as a whole: a value is written before it is read.
   wchar_t value[CACHED_VALUE_SIZE];
   value[0] = 0;
   char utf8Value[CACHED_VALUE_SIZE];
   const char *utf8 = (status == ERR_SUCCESS) ? ReadCachedValue(fields[5], value, utf8Value) : nullptr;
   return ApplyCachedResult(target, known->owner, item, status, timestamp, value, utf8, nullptr) ? BULK_PROCESSED : BULK_REJECTED;
}

// Keeps an agent that waits for the reply from giving up on a long batch.
void AgentConnectionEx::postBulkProgress(const OVCPMessage &request, int percentage)
{
   OVCPMessage progress(CMD_REQUEST_COMPLETED, request.getId(), getProtocolVersion());
   progress.setField(VID_RCC, static_cast<uint32_t>(ERR_PROCESSING));
   progress.setField(VID_PROGRESS, static_cast<int32_t>(percentage));
   postRawMessage(progress.serialize(isCompressionAllowed() && (getProtocolVersion() >= 4)));
}

uint32_t AgentConnectionEx::processBulkCollectedData(OVCPMessage *request, OVCPMessage *response)
{
   if (IsShutdownInProgress())
      return ERR_INTERNAL_ERROR;
   std::shared_ptr<Node> node = findCollectingNode(L"processBulkCollectedData");
   if (node == nullptr)
      return ERR_INTERNAL_ERROR;
   int64_t queueSize;
   if (IsWriterOverloaded(m_pushedDataQueueLimit, &queueSize))
   {
      debugPrintf(5, L"AgentConnectionEx::processBulkCollectedData: database writer queue is too large (%lld) - cannot accept new data",
                  queueSize);
      return ERR_RESOURCE_BUSY;
   }

   BulkElementFields elements(*request, MAX_BULK_ELEMENTS);
   int count = std::min<int>(static_cast<int16_t>(OVCPFieldAsInt64(elements.numElements)), MAX_BULK_ELEMENTS);
   count = std::max(count, 0);
   debugPrintf(5, L"AgentConnectionEx::processBulkCollectedData: %d elements from node %ls [%u]", count, node->getName(), node->getId());
   std::vector<uint8_t> statuses(static_cast<size_t>(count), BULK_NOT_PROCESSED);
   int64_t progressInterval = static_cast<int64_t>(static_cast<uint32_t>(OVCPFieldAsInt64(elements.timeout))) / 2 - 1;
   auto clockStart = std::chrono::steady_clock::now();
   BulkItemCache items;
   QueuedValueBatch batch;
   for (int i = 0; i < count; i++)
   {
      // The clock is read every few elements: an element takes about a microsecond.
      if ((progressInterval >= 0) && (i % PROGRESS_CHECK_ELEMENTS == 0))
      {
         auto now = std::chrono::steady_clock::now();
         if (std::chrono::duration_cast<std::chrono::milliseconds>(now - clockStart).count() > progressInterval)
         {
            postBulkProgress(*request, i * 100 / count);
            clockStart = now;
         }
      }
      if (IsShutdownInProgress())
         continue;
      statuses[static_cast<size_t>(i)] = processBulkElement(elements.element(i), node, i, &items);
   }
   response->setField(VID_STATUS, statuses.data(), statuses.size());

   if (elements.reconciliationCount != nullptr)
   {
      int64_t processed = std::count_if(statuses.begin(), statuses.end(), [](uint8_t s) { return s != BULK_NOT_PROCESSED; });
      // Compared, not subtracted: a count near the int64 minimum would overflow.
      int64_t announced = OVCPFieldAsInt64(elements.reconciliationCount);
      node->updateDataReconciliationStatus((announced > processed) ? announced - processed : 0, OVCPFieldAsInt64(elements.reconciliationTime));
   }
   return ERR_SUCCESS;
}
