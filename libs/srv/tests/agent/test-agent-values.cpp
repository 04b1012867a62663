// Collected values the test agent pushes as a real agent does: a value by name, one cached
// value, and cached values in bulk, with a reconciliation count and an announced count that
// may differ from the values sent.
#include "test-agent-values.h"
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>

#define BULK_ELEMENT_FIELDS 10

uint32_t PushAgentValue(TestAgentSession &session, uint64_t requestId, uint32_t objectId, const wchar_t *name, const wchar_t *value,
                        int64_t timestampMs)
{
   return session.push(CMD_PUSH_DCI_DATA,
                       [&](OVCPMessage &msg)
                       {
                          msg.setField(VID_NAME, name);
                          msg.setField(VID_VALUE, value);
                          if (objectId != 0)
                             msg.setField(VID_OBJECT_ID, objectId);
                          if (requestId != 0)
                             msg.setField(VID_REQUEST_ID, requestId);
                          if (timestampMs != 0)
                             msg.setField(VID_TIMESTAMP_MS, timestampMs);
                       });
}

uint32_t PushCachedValue(TestAgentSession &session, const CachedAgentValue &value)
{
   return session.push(CMD_DCI_DATA,
                       [&](OVCPMessage &msg)
                       {
                          msg.setField(VID_NODE_ID, value.target);
                          msg.setField(VID_DCI_ID, value.itemId);
                          msg.setField(VID_DCI_SOURCE_TYPE, value.origin);
                          msg.setField(VID_DCOBJECT_TYPE, value.type);
                          msg.setField(VID_TIMESTAMP_MS, value.timestampMs);
                          msg.setField(VID_STATUS, value.status);
                          msg.setField(VID_VALUE, value.value.c_str());
                       });
}

void FillBulkValues(OVCPMessage &msg, const BulkAgentValues &bulk)
{
   msg.setField(VID_BULK_RECONCILIATION, true);
   msg.setField(VID_NUM_ELEMENTS, bulk.announcedCount.value_or(static_cast<int16_t>(bulk.elements.size())));
   msg.setField(VID_TIMEOUT, bulk.replyTimeoutMs);
   if (bulk.reconciliationCount.has_value())
   {
      msg.setField(VID_RECONCILIATION_COUNT, *bulk.reconciliationCount);
      msg.setField(VID_RECONCILIATION_TIME, bulk.reconciliationTime);
   }
   uint32_t base = VID_LIST_BASE;
   for (const CachedAgentValue &e : bulk.elements)
   {
      msg.setField(base, e.itemId);
      msg.setField(base + 1, e.origin);
      msg.setField(base + 2, e.type);
      msg.setField(base + 3, e.target);
      msg.setField(base + 5, e.value.c_str());
      msg.setField(base + 6, e.status);
      msg.setField(base + 7, e.timestampMs);
      base += BULK_ELEMENT_FIELDS;
   }
}

uint32_t PushBulkValues(TestAgentSession &session, const BulkAgentValues &bulk)
{
   return session.push(CMD_DCI_DATA, [&](OVCPMessage &msg) { FillBulkValues(msg, bulk); });
}
