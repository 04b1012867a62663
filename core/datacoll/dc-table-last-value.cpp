// What clients and the web interface are told of a table item's last
// value: the table with the item's state, the item's record in its
// target's last-values list and the JSON forms. Members that only
// single-value items have carry fixed values.
#include "ovcore-datacoll-table.h"

#include "ovcore-events.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovsrv-dci-types.h>
#include <ovtable.h>
#include <ovtext.h>

#include <cwchar>

// Reports a table item's last value as a full message, as a summary record with one chosen cell,
// and as JSON text, and converts a table to JSON. The item's three methods hold m_mutex
// throughout, so that value, timestamp and selected threshold belong together and the pointer from
// getSelectedThreshold can be used until the method ends. An item may have no value yet, so
// m_lastValue is tested for null or handed to a helper that tests it. TableToJson needs no item
// and takes no lock.
void DCTable::fillLastValueMessage(OVCPMessage *msg)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   msg->setField(VID_TIMESTAMP_MS, (m_lastValue != nullptr) ? m_lastValueTimestamp : int64_t(0));
   if (m_lastValue != nullptr)
      m_lastValue->fillMessage(msg, 0, -1);
   // When matchClusterResource returns false, the item is reported as disabled, while m_status
   // itself stays unchanged.
   msg->setField(VID_DCI_STATUS, static_cast<int16_t>(matchClusterResource() ? m_status.load() : ITEM_STATUS_DISABLED));
   msg->setField(VID_ERROR_COUNT, m_errorCount);
   msg->setField(VID_DCI_LAST_COLLECTION_ERROR, static_cast<int16_t>(m_lastCollectionError));
   msg->setField(VID_DCI_NO_VALUE, static_cast<int16_t>(hasValue() ? 0 : 1));
}

// A data type and a cell only when the last value has the column; no cell
// when no row has the instance.
static void FillSelectedCell(OVCPMessage *msg, uint32_t baseId, const Table *value, const wchar_t *column, const wchar_t *instance)
{
   // -1 stands for every reason to have no cell: no value yet, no column or instance asked for, or
   // a column the table lacks. All of them end in the null type with an empty text.
   int index = ((value != nullptr) && (column != nullptr) && (instance != nullptr)) ? value->getColumnIndex(column) : -1;
   if (index == -1)
   {
      msg->setField(baseId + 6, static_cast<int16_t>(DCI_DATA_TYPE_NULL));
      msg->setField(baseId + 7, L"");
      return;
   }
   msg->setField(baseId + 6, static_cast<int32_t>(value->getColumnDataType(index)));
   wchar_t rowInstance[256];
   for (int row = 0; row < value->getNumRows(); row++)
   {
      // The first row with the wanted instance ends the search. If its cell is null, field 7 stays
      // unset although field 6 already tells the type.
      if (wcscmp(value->buildInstanceString(row, rowInstance, 256), instance) != 0)
         continue;
      const wchar_t *cell = value->getAsString(row, index);
      if (cell != nullptr)
         msg->setField(baseId + 7, cell);
      return;
   }
}

void DCTable::fillLastValueSummaryMessage(OVCPMessage *msg, uint32_t baseId, const wchar_t *column, const wchar_t *instance)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   fillSummaryIdentity(msg, baseId);
   FillSelectedCell(msg, baseId, m_lastValue.get(), column, instance);
   msg->setField(baseId + 8, m_lastValueTimestamp);
   fillSummaryState(msg, baseId, LastValueDisplay());
   const DCTableThreshold *threshold = getSelectedThreshold();
   // Tells the reader whether fields 23 to 34 are there; without a selected threshold none of them
   // is set.
   msg->setField(baseId + 22, static_cast<int16_t>((threshold != nullptr) ? 1 : 0));
   if (threshold == nullptr)
      return;
   msg->setField(baseId + 23, threshold->getId());
   msg->setField(baseId + 24, threshold->getActivationEvent());
   msg->setField(baseId + 25, threshold->getDeactivationEvent());
   msg->setField(baseId + 26, int16_t(0));
   msg->setField(baseId + 27, int16_t(0));
   msg->setField(baseId + 28, threshold->getSampleCount());
   msg->setField(baseId + 29, L"");
   msg->setField(baseId + 30, int32_t(0));
   msg->setField(baseId + 31, threshold->getConditionAsText());
   msg->setField(baseId + 32, int16_t(1));
   msg->setField(baseId + 33, static_cast<int16_t>(threshold->getSeverity()));
   msg->setField(baseId + 34, int64_t(0));
}

void DCTable::writeLastValue(JsonTextWriter &out)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   const DCTableThreshold *threshold = getSelectedThreshold();
   json_t *selected = nullptr;
   if (threshold != nullptr)
   {
      // toJson gives a new object owned by this method, so the members added below do not touch
      // the threshold.
      selected = threshold->toJson();
      json_object_set_new(selected, "condition", json_string_w(threshold->getConditionAsText()));
      json_object_set_new(selected, "currentSeverity", json_string_w(CodeToText(threshold->getSeverity(), g_severityNames, L"normal")));
      json_object_set_new(selected, "isReached", json_true());
   }
   int64_t timestamp = (m_lastValue != nullptr) ? m_lastValueTimestamp : 0;
   writeLastValueMembers(out, DCI_DATA_TYPE_NULL, L"", timestamp, LastValueDisplay(), selected);
   // Releases the object made above. json_decref ignores null, so an item without a selected
   // threshold needs no branch of its own.
   json_decref(selected);
}

json_t *TableToJson(const Table &table)
{
   json_t *root = table.toJson();
   // The table's source is given as a provider name under "origin"; the "source" member of the
   // table's own JSON is then removed.
   json_object_set_new(root, "origin", json_string_w(DCObject::getDataProviderName(table.getSource())));
   json_object_del(root, "source");
   size_t i;
   json_t *column;
   json_array_foreach(json_object_get(root, "columns"), i, column)
   {
      // The number has to be read before the same member is overwritten with its name. Only the
      // column objects change, not the array, so the loop stays valid.
      int dataType = static_cast<int>(json_integer_value(json_object_get(column, "dataType")));
      json_object_set_new(column, "dataType", json_string_w(CodeToText(dataType, g_dciDataTypeNames, L"int32")));
   }
   return root;
}
