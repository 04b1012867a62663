// The table item's fields of the client's item message: the columns at 10
// fields each from VID_LIST_BASE_3, the thresholds one after another from
// VID_LIST_BASE_2, each followed by its groups of conditions.
#include "ovcore-datacoll-table.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>

#include <algorithm>
#include <cwchar>

// Writes a table item's columns and thresholds into a message and reads them back. Each
// fillMessage has a constructor that reads the same offsets, so the two have to change together.
// Columns lie at fixed distances, but the length of a threshold depends on its groups and
// conditions, so a running field number is handed from one threshold to the next.
// updateFromMessage builds new lists and gives the thresholds to replaceThresholds, which the JSON
// update uses too.
static constexpr uint32_t COLUMN_FIELDS = 10;
static constexpr size_t OID_LIMIT = 256;

DCTableColumn::DCTableColumn(const OVCPMessage &msg, uint32_t baseId) : m_flags(msg.getFieldAsUInt16(baseId + 1))
{
   wchar_t name[64];
   msg.getFieldAsString(baseId, name, 64);
   m_name = name;
   uint32_t oid[OID_LIMIT];
   // An absent field means a column without an OID; fillMessage leaves the field out in that case.
   size_t length = msg.isFieldExist(baseId + 2) ? msg.getFieldAsInt32Array(baseId + 2, OID_LIMIT, oid) : 0;
   if (length > 0)
      m_snmpOid = SNMP_ObjectId(oid, length);
   // Called without a buffer, this returns an allocated text, which has to be freed here.
   wchar_t *displayName = msg.getFieldAsString(baseId + 3);
   m_displayName = displayName;
   MemFree(displayName);
}

void DCTableColumn::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, m_name);
   msg->setField(baseId + 1, m_flags);
   if (m_snmpOid.length() > 0)
      msg->setFieldFromInt32Array(baseId + 2, m_snmpOid.length(), m_snmpOid.value());
   if (!m_displayName.isEmpty())
      msg->setField(baseId + 3, m_displayName);
}

// The thresholds, groups and conditions of one message share its field
// count, each taking one: no message holds more elements than fields, and a
// claimed count beyond them would only walk absent fields under the item's
// lock.
static int TakeElements(int32_t claimed, size_t *fieldsLeft)
{
   // A negative claim is raised to 0 before the cast to size_t, where -1 would become a huge
   // number. With 40 fields left, a claim of 1000 gives 40 and leaves 0 for the lists after it.
   int count = static_cast<int>(std::min(static_cast<size_t>(std::max(claimed, 0)), *fieldsLeft));
   *fieldsLeft -= count;
   return count;
}

// Reads one threshold from *fieldId on and leaves *fieldId at the first field behind it. One group
// with two conditions takes 6 + 1 + 2 * 3 = 13 fields. The identifier in the message is only
// handed back in *requestedId; whether the threshold gets it is decided in replaceThresholds.
DCTableThreshold::DCTableThreshold(const OVCPMessage &msg, uint32_t *fieldId, uint32_t *requestedId, size_t *fieldsLeft)
    : DCTableThreshold()
{
   uint32_t id = *fieldId;
   *requestedId = msg.getFieldAsUInt32(id);
   setEvents(msg.getFieldAsUInt32(id + 1), msg.getFieldAsUInt32(id + 2));
   setSampleCounts(msg.getFieldAsInt32(id + 3), msg.getFieldAsInt32(id + 4));
   int groupCount = TakeElements(msg.getFieldAsInt32(id + 5), fieldsLeft);
   id += 6;
   wchar_t column[64], value[256];
   for (int g = 0; g < groupCount; g++)
   {
      DCTableConditionGroup group;
      // Each group starts with its own condition count, so id has to step past that field before
      // the first condition is read.
      int conditionCount = TakeElements(msg.getFieldAsInt32(id++), fieldsLeft);
      for (int c = 0; c < conditionCount; c++, id += 3)
         group.addCondition(
             DCTableCondition(msg.getFieldAsString(id, column, 64), msg.getFieldAsInt16(id + 1), msg.getFieldAsString(id + 2, value, 256)));
      m_groups.push_back(group);
   }
   *fieldId = id;
}

// Writes the layout that the constructor above reads and returns the next free field number, where
// createMessage starts the next threshold.
uint32_t DCTableThreshold::fillMessage(OVCPMessage *msg, uint32_t fieldId) const
{
   msg->setField(fieldId, m_id);
   msg->setField(fieldId + 1, m_activationEvent);
   msg->setField(fieldId + 2, m_deactivationEvent);
   msg->setField(fieldId + 3, m_sampleCount);
   msg->setField(fieldId + 4, m_deactivationSampleCount);
   msg->setField(fieldId + 5, static_cast<int32_t>(m_groups.size()));
   uint32_t id = fieldId + 6;
   for (const DCTableConditionGroup &group : m_groups)
   {
      msg->setField(id++, static_cast<int32_t>(group.getConditions().size()));
      for (const DCTableCondition &condition : group.getConditions())
      {
         msg->setField(id, condition.getColumn());
         msg->setField(id + 1, static_cast<int16_t>(condition.getOperation()));
         msg->setField(id + 2, condition.getValue());
         id += 3;
      }
   }
   return id;
}

void DCTable::createMessage(OVCPMessage *msg)
{
   DCObject::createMessage(msg);
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   msg->setField(VID_NUM_COLUMNS, static_cast<int32_t>(m_columns.size()));
   // The column with index 2 starts at VID_LIST_BASE_3 + 20 and has its display name at + 23;
   // offsets 4 to 9 of each column stay unused.
   for (size_t i = 0; i < m_columns.size(); i++)
      m_columns[i].fillMessage(msg, VID_LIST_BASE_3 + static_cast<uint32_t>(i) * COLUMN_FIELDS);
   msg->setField(VID_NUM_THRESHOLDS, static_cast<int32_t>(m_thresholds.size()));
   uint32_t fieldId = VID_LIST_BASE_2;
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
      fieldId = threshold->fillMessage(msg, fieldId);
}

// Needs one requested identifier for each new threshold, in the same order. If the item owns 5 and
// 7 and the request is 7, 0, 9, the first new threshold becomes 7 with the old state, the other
// two keep the identifiers they were constructed with, and 5 is dropped.
void DCTable::replaceThresholds(std::vector<std::unique_ptr<DCTableThreshold>> thresholds, const std::vector<uint32_t> &requestedIds)
{
   for (size_t i = 0; i < thresholds.size(); i++)
   {
      if (requestedIds[i] == 0)
         continue;
      // The search covers this item's thresholds only, so an identifier that the item does not own
      // is never taken over from a request.
      auto owned = std::find_if(m_thresholds.begin(), m_thresholds.end(),
                                [&](const std::unique_ptr<DCTableThreshold> &t) { return t->getId() == requestedIds[i]; });
      if (owned == m_thresholds.end())
         continue;
      thresholds[i]->setId(requestedIds[i]);
      // Has to happen before the assignment below, which destroys the old thresholds together with
      // their state.
      thresholds[i]->copyState(**owned);
   }
   m_thresholds = std::move(thresholds);
}

void DCTable::updateFromMessage(const OVCPMessage &msg)
{
   DCObject::updateFromMessage(msg);
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   std::vector<DCTableColumn> columns;
   int columnCount = ReadListCount(msg, VID_NUM_COLUMNS);
   for (int i = 0; i < columnCount; i++)
      columns.emplace_back(msg, VID_LIST_BASE_3 + static_cast<uint32_t>(i) * COLUMN_FIELDS);
   m_columns = WithUniqueNames(std::move(columns), true);

   std::vector<std::unique_ptr<DCTableThreshold>> thresholds;
   std::vector<uint32_t> requestedIds;
   size_t fieldsLeft = msg.getFieldCount();
   int thresholdCount = TakeElements(msg.getFieldAsInt32(VID_NUM_THRESHOLDS), &fieldsLeft);
   uint32_t fieldId = VID_LIST_BASE_2;
   for (int i = 0; i < thresholdCount; i++)
   {
      uint32_t requestedId;
      // The constructor moves fieldId on and lowers fieldsLeft, so the thresholds can only be read
      // one after another in message order.
      thresholds.push_back(std::make_unique<DCTableThreshold>(msg, &fieldId, &requestedId, &fieldsLeft));
      requestedIds.push_back(requestedId);
   }
   replaceThresholds(std::move(thresholds), requestedIds);
}
