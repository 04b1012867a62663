// The last value of a single-value item as clients see it in last-values
// lists: the newest cached value with the item's state and the threshold
// that draws attention. The selected threshold's own fields come with
// threshold exchange; so far only the flag that there is one is written.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-threshold.h"

#include <ovarray.h>
#include <ovcp.h>

// Event severities run from 0 (normal) to 4 (critical).
static constexpr int CRITICAL_SEVERITY = 4;

void DCObject::fillLastValueSummaryMessage(OVCPMessage *, uint32_t, const wchar_t *, const wchar_t *) {}

void DCObject::fillSummaryIdentity(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, m_ownerId);
   msg->setField(baseId + 1, m_id);
   msg->setField(baseId + 2, m_name.cstr());
   msg->setField(baseId + 3, m_flags);
   msg->setField(baseId + 4, m_description.cstr());
   msg->setField(baseId + 5, static_cast<int16_t>(m_origin));
}

std::unique_ptr<ItemValue> DCItem::getInternalLastValue() const
{
   LockGuardT<Mutex> lock(m_mutex);
   return m_cache.empty() ? nullptr : std::make_unique<ItemValue>(*m_cache.front());
}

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
      if (threshold->getCurrentSeverity() > ((selected != nullptr) ? selected->getCurrentSeverity() : 0))
         selected = threshold;
      if (threshold->getCurrentSeverity() >= CRITICAL_SEVERITY)
         break;
   }
   return selected;
}

void DCItem::fillLastValueSummaryMessage(OVCPMessage *msg, uint32_t baseId, const wchar_t *, const wchar_t *)
{
   LockGuardT<Mutex> lock(m_mutex);
   bool noValue = m_cache.empty() || m_cache.front()->getTimestamp().asMilliseconds() < 2;
   int type = (m_transformedDataType != DCI_DATA_TYPE_NULL) ? m_transformedDataType : m_dataType;
   fillSummaryIdentity(msg, baseId);
   msg->setField(baseId + 6, static_cast<int16_t>(noValue ? DCI_DATA_TYPE_NULL : type));
   msg->setField(baseId + 7, noValue ? L"" : m_cache.front()->getString());
   msg->setField(baseId + 8, noValue ? int64_t(0) : m_cache.front()->getTimestamp().asMilliseconds());
   msg->setField(baseId + 9, static_cast<int16_t>(matchClusterResource() ? m_status : ITEM_STATUS_DISABLED));
   msg->setField(baseId + 10, static_cast<int16_t>(getType()));
   msg->setField(baseId + 11, m_errorCount);
   msg->setField(baseId + 12, m_templateItemId);
   msg->setField(baseId + 13, m_unitName.cstr());
   msg->setField(baseId + 14, int32_t(0));
   msg->setField(baseId + 15, static_cast<int16_t>(hasValue() ? 0 : 1));
   msg->setField(baseId + 16, m_comments.cstr());
   msg->setField(baseId + 17, static_cast<int16_t>(m_anomalyDetected ? 1 : 0));
   msg->setField(baseId + 18, m_userTag.cstr());
   msg->setField(baseId + 19, static_cast<int64_t>(m_thresholdDisableEndTime));
   msg->setField(baseId + 20, int32_t(0));
   msg->setField(baseId + 21, static_cast<int16_t>(m_lastCollectionError));
   msg->setField(baseId + 22, static_cast<int16_t>((getSelectedThreshold() != nullptr) ? 1 : 0));
}
