// A single-value item's threshold list as clients, templates, the owner and
// the AI assistant see it: look-up, walks, changes of one, removal, the
// severity, the events it uses and the list clients are sent. A threshold
// made or changed from JSON keeps its sample count in range.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-threshold.h"

#include <ovarray.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovhash.h>

Threshold *DCItem::getThresholdById(uint32_t thresholdId) const
{
   return findThreshold(thresholdId);
}

bool DCItem::deleteThresholdById(uint32_t thresholdId)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
   {
      if (m_thresholds->get(i)->getId() == thresholdId)
      {
         m_thresholds->remove(i);
         return true;
      }
   }
   return false;
}

void DCItem::forEachThreshold(const std::function<void(const Threshold &)> &visit) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
      visit(*m_thresholds->get(i));
}

const char *DCItem::updateThresholdFromJson(uint32_t thresholdId, json_t *changes)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   Threshold *threshold = findThreshold(thresholdId);
   if (threshold == nullptr)
      return THRESHOLD_NOT_FOUND;
   if (!JsonThresholdSampleCountInRange(changes))
      return THRESHOLD_SAMPLE_COUNT_REFUSAL;
   threshold->updateFromJson(changes);
   threshold->associate(this);
   updateCacheSizeInternal(true);
   return nullptr;
}

const char *DCItem::addThresholdFromJson(json_t *definition, uint32_t *thresholdId)
{
   if (!JsonThresholdSampleCountInRange(definition))
      return THRESHOLD_SAMPLE_COUNT_REFUSAL;
   auto threshold = new Threshold(definition, this);
   *thresholdId = threshold->getId();
   addThreshold(threshold);
   updateCacheSize(true);
   return nullptr;
}

void DCItem::updateCacheSize(bool allowLoad)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   updateCacheSizeInternal(allowLoad);
}

void DCItem::deleteAllThresholds()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_thresholds.reset();
}

bool DCItem::hasActiveThreshold() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
   {
      if (m_thresholds->get(i)->isReached())
         return true;
   }
   return false;
}

int DCItem::getThresholdSeverity() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   const Threshold *selected = getSelectedThreshold();
   return (selected != nullptr) ? selected->getCurrentSeverity() : 0;
}

void DCItem::getEventList(HashSet<uint32_t> *eventCodes) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
   {
      eventCodes->put(m_thresholds->get(i)->getEventCode());
      eventCodes->put(m_thresholds->get(i)->getRearmEventCode());
   }
}

bool DCItem::isUsingEvent(uint32_t eventCode) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
   {
      const Threshold *threshold = m_thresholds->get(i);
      if (threshold->getEventCode() == eventCode || threshold->getRearmEventCode() == eventCode)
         return true;
   }
   return false;
}

void DCItem::fillMessageWithThresholds(OVCPMessage *msg) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   int count = (m_thresholds != nullptr) ? m_thresholds->size() : 0;
   msg->setField(VID_NUM_THRESHOLDS, static_cast<uint32_t>(count));
   for (int i = 0; i < count; i++)
      m_thresholds->get(i)->fillMessage(msg, VID_LIST_BASE_2 + 20 * static_cast<uint32_t>(i), this);
}
