// The events a single-value item's thresholds cause: activation (also
// repeated), rearm and all rearmed, with their parameters in the fixed
// order clients and rules expect; event processing reports back the
// severity and message each activation got.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-threshold.h"
#include "ovcore-kernel-settings.h"
#include "ovcore-events-builder.h"

#include <ovarray.h>
#include <ovlog.h>

static const wchar_t DEBUG_TAG_THRESHOLD_EVENTS[] = L"dc.thresholds";

Threshold *DCItem::findThreshold(uint32_t thresholdId) const
{
   if (m_thresholds == nullptr)
      return nullptr;
   for (int i = 0; i < m_thresholds->size(); i++)
   {
      if (m_thresholds->get(i)->getId() == thresholdId)
         return m_thresholds->get(i);
   }
   return nullptr;
}

std::unique_ptr<Threshold> DCItem::getThresholdCopy(uint32_t thresholdId) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   Threshold *threshold = findThreshold(thresholdId);
   return (threshold != nullptr) ? std::make_unique<Threshold>(*threshold, true) : nullptr;
}

// The event keeps the item alive until event processing reports back. Made
// for the event itself, so each event costs one callback allocation.
static std::function<void(Event *)> MarkingCallback(const std::shared_ptr<DCItem> &item, uint32_t thresholdId, bool rearm)
{
   return [item, thresholdId, rearm](Event *event)
   { item->markThresholdLastEvent(thresholdId, rearm ? 0 : event->getSeverity(), rearm ? nullptr : event->getMessage().cstr()); };
}

static const wchar_t *TextOrEmpty(const wchar_t *text)
{
   return (text != nullptr) ? text : L"";
}

// self: the item the callback marks, this one when null.
void DCItem::postThresholdActivation(Threshold *threshold, const ThresholdEventTexts &texts, const std::shared_ptr<DCItem> &self)
{
   EventBuilder event(threshold->getEventCode(), m_ownerId);
   event.dci(m_id)
       .param(L"dciName", m_name)
       .param(L"dciDescription", m_description)
       .param(L"thresholdValue", TextOrEmpty(texts.thresholdValue))
       .param(L"currentValue", TextOrEmpty(texts.currentValue))
       .param(L"dciId", m_id, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"instance", m_instanceName)
       .param(L"isRepeatedEvent", texts.repeated ? L"1" : L"0")
       .param(L"dciValue", TextOrEmpty(texts.dciValue))
       .param(L"operation", static_cast<uint32_t>(threshold->getOperation()))
       .param(L"function", static_cast<uint32_t>(threshold->getFunction()))
       .param(L"pollCount", threshold->getSampleCount())
       .param(L"thresholdDefinition", threshold->getTextualDefinition().cstr())
       .param(L"instanceValue", m_instanceDiscoveryData)
       .param(L"instanceName", m_instanceName);
   if (texts.withThresholdId)
      event.param(L"thresholdId", threshold->getId());
   std::shared_ptr<DCItem> marked = (self != nullptr) ? self : std::static_pointer_cast<DCItem>(shared_from_this());
   event.post(nullptr, MarkingCallback(marked, threshold->getId(), false));
}

void DCItem::postThresholdRearm(const Threshold &threshold, const ThresholdEventTexts &texts, const std::shared_ptr<DCItem> &self)
{
   EventBuilder event(threshold.getRearmEventCode(), m_ownerId);
   event.dci(m_id)
       .param(L"dciName", m_name)
       .param(L"dciDescription", m_description)
       .param(L"dciId", m_id, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"instance", m_instanceName)
       .param(L"thresholdValue", TextOrEmpty(texts.thresholdValue))
       .param(L"currentValue", TextOrEmpty(texts.currentValue))
       .param(L"dciValue", TextOrEmpty(texts.dciValue))
       .param(L"operation", static_cast<uint32_t>(threshold.getOperation()))
       .param(L"function", static_cast<uint32_t>(threshold.getFunction()))
       .param(L"pollCount", threshold.getSampleCount())
       .param(L"thresholdDefinition", threshold.getTextualDefinition().cstr())
       .param(L"instanceValue", m_instanceDiscoveryData)
       .param(L"instanceName", m_instanceName);
   if (texts.withThresholdId)
      event.param(L"thresholdId", threshold.getId());
   std::shared_ptr<DCItem> marked = (self != nullptr) ? self : std::static_pointer_cast<DCItem>(shared_from_this());
   event.post(nullptr, MarkingCallback(marked, threshold.getId(), true));
}

void DCItem::postAllThresholdsRearmed(const wchar_t *dciValue)
{
   EventBuilder(m_allRearmedEvent, m_ownerId)
       .dci(m_id)
       .param(L"dciName", m_name)
       .param(L"dciDescription", m_description)
       .param(L"dciId", m_id, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"instance", m_instanceName)
       .param(L"dciValue", TextOrEmpty(dciValue))
       .param(L"instanceValue", m_instanceDiscoveryData)
       .param(L"instanceName", m_instanceName)
       .post();
}

static uint32_t EffectiveRepeatInterval(const Threshold &threshold)
{
   int32_t interval = (threshold.getRepeatInterval() == -1) ? g_thresholdRepeatInterval : threshold.getRepeatInterval();
   return (interval > 0) ? static_cast<uint32_t>(interval) : 0;
}

void DCItem::scheduleThresholdRepeat(Threshold *threshold)
{
   uint32_t interval = EffectiveRepeatInterval(*threshold);
   if (interval != 0)
      scheduleThresholdRepeatIn(threshold, interval);
}

void DCItem::scheduleThresholdRepeatIn(Threshold *threshold, uint32_t delaySeconds)
{
   ThresholdRepeatContext context{m_ownerId, m_id, threshold->getId(), threshold->incrementRepeatSequence()};
   ovlog_debug_tag(DEBUG_TAG_THRESHOLD_EVENTS, 6, L"Scheduling repeat for target=%u dci=%u threshold=%u seq=%llu in %us", context.targetId,
                   context.dciId, context.thresholdId, static_cast<unsigned long long>(context.sequence), delaySeconds);
   ScheduleThresholdRepeat(context, delaySeconds);
}

// A chain resumes where the last event left it; one overdue runs at once.
int DCItem::scheduleThresholdRepeatEvents()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   int scheduled = 0;
   time_t now = time(nullptr);
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
   {
      Threshold *threshold = m_thresholds->get(i);
      uint32_t interval = EffectiveRepeatInterval(*threshold);
      if (!threshold->isReached() || interval == 0)
         continue;
      time_t elapsed = now - threshold->getLastEventTimestamp();
      scheduleThresholdRepeatIn(threshold, (elapsed < static_cast<time_t>(interval)) ? static_cast<uint32_t>(interval - elapsed) : 1);
      scheduled++;
   }
   return scheduled;
}

ThresholdEventTexts DCItem::storedEventTexts(const Threshold &threshold, bool repeated) const
{
   ThresholdEventTexts texts;
   texts.thresholdValue = threshold.getValue().getString();
   texts.currentValue = threshold.getLastCheckedValue().getString();
   bool hasValue = !m_cache.empty() && (repeated || m_cacheLoaded);
   texts.dciValue = hasValue ? m_cache.front()->getString() : nullptr;
   texts.repeated = repeated;
   texts.withThresholdId = repeated;
   return texts;
}

void DCItem::saveStateBeforeMaintenance()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
      m_thresholds->get(i)->saveStateBeforeMaintenance();
}

// From the last threshold to the first, so that the most important change
// comes last.
void DCItem::generateEventsAfterMaintenance()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (int i = (m_thresholds != nullptr) ? m_thresholds->size() - 1 : -1; i >= 0; i--)
   {
      Threshold *threshold = m_thresholds->get(i);
      if (threshold->isReached() == threshold->wasReachedBeforeMaintenance())
         continue;
      if (threshold->isReached())
         postThresholdActivation(threshold, storedEventTexts(*threshold, false), nullptr);
      else
         postThresholdRearm(*threshold, storedEventTexts(*threshold, false), nullptr);
   }
}

void DCItem::markThresholdLastEvent(uint32_t thresholdId, int severity, const wchar_t *message)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   Threshold *threshold = findThreshold(thresholdId);
   if (threshold != nullptr)
      threshold->markLastEvent(severity, message);
}

uint32_t DCItem::postThresholdRepeatEvent(uint32_t thresholdId, uint64_t sequence)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   Threshold *threshold = findThreshold(thresholdId);
   if (threshold == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_THRESHOLD_EVENTS, 7, L"Threshold %u not found on DCI %u", thresholdId, m_id);
      return 0;
   }
   if (!threshold->isReached() || threshold->getRepeatSequence() != sequence)
   {
      ovlog_debug_tag(DEBUG_TAG_THRESHOLD_EVENTS, 7, L"Threshold %u on DCI %u: state changed (reached=%ls, seq=%llu vs %llu)", thresholdId, m_id,
                      threshold->isReached() ? L"yes" : L"no", static_cast<unsigned long long>(threshold->getRepeatSequence()),
                      static_cast<unsigned long long>(sequence));
      return 0;
   }
   uint32_t interval = EffectiveRepeatInterval(*threshold);
   if (interval == 0)
      return 0;
   if (threshold->isDisabled() || m_status == ITEM_STATUS_DISABLED)
   {
      ovlog_debug_tag(DEBUG_TAG_THRESHOLD_EVENTS, 7, L"Threshold %u on DCI %u is disabled", thresholdId, m_id);
      return interval;
   }
   if (m_thresholdDisableEndTime < 0 || (m_thresholdDisableEndTime > 0 && m_thresholdDisableEndTime >= time(nullptr)))
   {
      ovlog_debug_tag(DEBUG_TAG_THRESHOLD_EVENTS, 7, L"Threshold processing is disabled on DCI %u", m_id);
      return interval;
   }
   postThresholdActivation(threshold, storedEventTexts(*threshold, true), nullptr);
   return interval;
}
