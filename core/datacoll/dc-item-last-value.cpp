// The last value of a single-value item as clients see it: the newest
// cached value with the item's state in the item's own reply, in its
// record of a last-values list and as JSON, with the threshold that draws
// attention.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-threshold.h"

#include <ovarray.h>
#include <ovcp-fields.h>
#include <ovcp.h>

// Event severities run from 0 (normal) to 4 (critical).
static constexpr int CRITICAL_SEVERITY = 4;

// The default adds nothing to the message, so a kind of object without an override leaves no
// fields of its own in a last-values list.
void DCObject::fillLastValueSummaryMessage(OVCPMessage *, uint32_t, const wchar_t *, const wchar_t *) {}

std::unique_ptr<ItemValue> DCItem::getInternalLastValue() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The front of the cache is the newest value. The caller gets a copy, which stays valid after
   // the lock is released and the cache moves on.
   return m_cache.empty() ? nullptr : std::make_unique<ItemValue>(*m_cache.front());
}

// Treats a value stamped 0 or 1 ms as a placeholder and returns null for it; from 2 ms on it is
// reported. The pointer leads into the cache, so the caller must hold the lock for as long as it
// uses it.
const ItemValue *DCItem::getReportedValue() const
{
   return (m_cache.empty() || m_cache.front()->getTimestamp().asMilliseconds() < 2) ? nullptr : m_cache.front().get();
}

// Without ALL_THRESHOLDS the first reached threshold in list order is taken, whatever its
// severity. With it the most severe one wins: reached severities 2, 3, 3 and 1 select the first 3.
const Threshold *DCItem::getSelectedThreshold() const
{
   if (m_thresholds == nullptr)
      return nullptr;
   const Threshold *selected = nullptr;
   for (int i = 0; i < m_thresholds->size(); i++)
   {
      const Threshold *threshold = m_thresholds->get(i);
      if (!threshold->isReached())
         continue;
      if (!(m_flags & ALL_THRESHOLDS))
         return threshold;
      // The comparison starts from 0 and is strict, so a reached threshold of normal severity is
      // not selected here, and among equals the earlier one stays.
      if (threshold->getCurrentSeverity() > ((selected != nullptr) ? selected->getCurrentSeverity() : 0))
         selected = threshold;
      // Nothing can exceed critical, so the rest of the list need not be searched.
      if (threshold->getCurrentSeverity() >= CRITICAL_SEVERITY)
         break;
   }
   return selected;
}

// Only an empty cache counts as no value here: a placeholder goes as it is.
void DCItem::fillLastValueMessage(OVCPMessage *msg)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   const ItemValue *newest = m_cache.empty() ? nullptr : m_cache.front().get();
   msg->setField(VID_DCI_SOURCE_TYPE, static_cast<int32_t>(m_origin));
   msg->setField(VID_DCI_DATA_TYPE, static_cast<int16_t>((newest != nullptr) ? getTransformedDataType() : DCI_DATA_TYPE_NULL));
   msg->setField(VID_VALUE, (newest != nullptr) ? newest->getString() : L"");
   msg->setField(VID_RAW_VALUE, (newest != nullptr) ? m_prevRawValue.getString() : L"");
   msg->setField(VID_TIMESTAMP_MS, (newest != nullptr) ? newest->getTimestamp().asMilliseconds() : int64_t(0));
   // The real status is sent only if the cluster resource matches; otherwise the client sees the
   // item as disabled, though m_status itself does not change.
   msg->setField(VID_DCI_STATUS, static_cast<int16_t>(matchClusterResource() ? m_status.load() : ITEM_STATUS_DISABLED));
   msg->setField(VID_ERROR_COUNT, m_errorCount);
   msg->setField(VID_DCI_LAST_COLLECTION_ERROR, static_cast<int16_t>(m_lastCollectionError));
   msg->setField(VID_DCI_NO_VALUE, static_cast<int16_t>(hasValue() ? 0 : 1));
}

// Used by both the list record and the JSON form, so that the two show the same unit, multiplier,
// anomaly mark and mapping table.
DCObject::LastValueDisplay DCItem::getLastValueDisplay() const
{
   LastValueDisplay display;
   display.unitName = m_unitName.cstr();
   display.multiplier = m_multiplier;
   display.anomalyDetected = m_anomalyDetected;
   display.mappingTableId = m_mappingTableId;
   return display;
}

void DCItem::fillLastValueSummaryMessage(OVCPMessage *msg, uint32_t baseId, const wchar_t *, const wchar_t *)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   const ItemValue *value = getReportedValue();
   fillSummaryIdentity(msg, baseId);
   msg->setField(baseId + 6, static_cast<int16_t>((value != nullptr) ? getTransformedDataType() : DCI_DATA_TYPE_NULL));
   msg->setField(baseId + 7, (value != nullptr) ? value->getString() : L"");
   msg->setField(baseId + 8, (value != nullptr) ? value->getTimestamp().asMilliseconds() : int64_t(0));
   fillSummaryState(msg, baseId, getLastValueDisplay());
   const Threshold *threshold = getSelectedThreshold();
   // Tells the reader whether threshold fields follow from baseId + 23; without a selected
   // threshold none are written there.
   msg->setField(baseId + 22, static_cast<int16_t>((threshold != nullptr) ? 1 : 0));
   if (threshold != nullptr)
      threshold->fillMessage(msg, baseId + 23, this);
}

void DCItem::writeLastValue(JsonTextWriter &out)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   const ItemValue *value = getReportedValue();
   const Threshold *threshold = getSelectedThreshold();
   json_t *thresholdJson = (threshold != nullptr) ? threshold->toJson() : nullptr;
   writeLastValueMembers(out, (value != nullptr) ? getTransformedDataType() : DCI_DATA_TYPE_NULL,
                         (value != nullptr) ? value->getString() : L"", (value != nullptr) ? value->getTimestamp().asMilliseconds() : 0,
                         getLastValueDisplay(), thresholdJson);
   // The reference from toJson() is still held here and is released after the writer has finished;
   // json_decref() accepts null, so no test is needed.
   json_decref(thresholdJson);
}
