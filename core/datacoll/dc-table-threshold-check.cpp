// A table item's thresholds: the pass over every row of a new value, the
// events of the instances whose state changed, and what the thresholds say
// about the item (severity, events used, maintenance).
#include "ovcore-datacoll-table.h"

#include "ovcore-datacoll-info.h"
#include "ovcore-events.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-templates.h"
#include "ovcore-kernel-client-notifications.h"

#include <ovhash.h>
#include <ovtable.h>

#include <algorithm>

// The severity at which getSelectedThreshold ends its search.
static constexpr int SEVERITY_CRITICAL = 4;
static constexpr size_t INSTANCE_SIZE = 256;

// Looked up from the activation event's template on each call, so a changed template severity
// shows without touching the threshold. An event without a template counts as 0.
int DCTableThreshold::getSeverity() const
{
   std::shared_ptr<EventTemplate> event = FindEventTemplateByCode(m_activationEvent);
   return (event != nullptr) ? event->getSeverity() : 0;
}

// Takes ownership and puts the threshold last, so for each row it is checked after all the others.
void DCTable::addThreshold(std::unique_ptr<DCTableThreshold> threshold)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_thresholds.push_back(std::move(threshold));
}

namespace
{
// One state change found by checkThresholds, kept until the new states are stored and the events
// can be posted.
struct InstanceChange
{
   // Borrowed from m_thresholds, so it is valid only while the item's mutex stays locked.
   DCTableThreshold *threshold;
   bool activated;
   // The row in the new value, or -1 when the instance is no longer in the table.
   int row;
   String instance;
};
} // namespace

// Reads the item's name and description without locking; checkThresholds and
// generateEventsAfterMaintenance reach it with m_mutex held. A negative instanceMissing leaves
// that parameter out of the event, while 0 and 1 are passed on.
void DCTable::postInstanceEvent(uint32_t eventCode, int row, const wchar_t *instance, int instanceMissing) const
{
   EventBuilder event(eventCode, m_ownerId);
   event.dci(m_id)
       .param(L"dciName", m_name)
       .param(L"dciDescription", m_description)
       .param(L"dciId", m_id, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"row", String::format(L"%d", row).cstr())
       .param(L"instance", instance);
   if (instanceMissing >= 0)
      event.param(L"instanceMissing", static_cast<uint32_t>(instanceMissing));
   event.post();
}

// Works in three steps under one lock: collect the changes of all rows, store the state of each
// changed threshold, then post events and notify clients. The borrowed threshold pointers rely on
// that lock being kept to the end.
void DCTable::checkThresholds(const Table &value)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   std::vector<InstanceChange> changes;
   std::vector<String> present;
   wchar_t instance[INSTANCE_SIZE];
   for (int row = 0; row < value.getNumRows(); row++)
   {
      value.buildInstanceString(row, instance, INSTANCE_SIZE);
      // Recorded before the thresholds are tried, so an early break below cannot make a row that
      // is there look missing.
      present.emplace_back(instance);
      for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
      {
         TableThresholdCheckResult result = threshold->check(value, row, instance);
         // A threshold that was active for this instance and still holds ends the row's pass; the
         // thresholds after it are not checked against this row.
         if (result == TableThresholdCheckResult::ALREADY_ACTIVE)
            break;
         if (result == TableThresholdCheckResult::ACTIVATED)
         {
            changes.push_back({threshold.get(), true, row, instance});
            // Without ALL_THRESHOLDS the first activation settles the row. If the first of three
            // thresholds activates, the other two are not checked for it; with the flag set they
            // are.
            if (!(m_flags & ALL_THRESHOLDS))
               break;
         }
         else if (result == TableThresholdCheckResult::DEACTIVATED)
         {
            changes.push_back({threshold.get(), false, row, instance});
         }
      }
   }
   // Needs the complete list of instances, so it runs after the row loop. An instance whose row
   // has disappeared is recorded as a deactivation with row -1.
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
   {
      for (const String &missing : threshold->removeMissingInstances(present))
         changes.push_back({threshold.get(), false, -1, missing});
   }

   std::vector<const DCTableThreshold *> changed;
   for (const InstanceChange &change : changes)
   {
      // Saving rewrites all instances of a threshold, so once per threshold is enough: three
      // changes on two thresholds make two saves. A failed save is logged there and does not hold
      // back the events.
      if (std::find(changed.begin(), changed.end(), change.threshold) == changed.end())
      {
         changed.push_back(change.threshold);
         change.threshold->saveInstanceState();
      }
   }
   for (const InstanceChange &change : changes)
   {
      const DCTableThreshold &threshold = *change.threshold;
      // Only deactivation events carry instanceMissing: 1 when the row vanished from the table, 0
      // when it is there but the condition no longer holds.
      if (change.activated)
         postInstanceEvent(threshold.getActivationEvent(), change.row, change.instance, -1);
      else
         postInstanceEvent(threshold.getDeactivationEvent(), change.row, change.instance, (change.row == -1) ? 1 : 0);
      NotifyClientsOnThresholdChange(m_ownerId, m_id, threshold.getId(), change.instance,
                                     static_cast<int>(change.activated ? TableThresholdCheckResult::ACTIVATED
                                                                       : TableThresholdCheckResult::DEACTIVATED));
   }
}

bool DCTable::hasActiveThreshold() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return std::any_of(m_thresholds.begin(), m_thresholds.end(), [](const auto &t) { return t->isActive(); });
}

// Picks the active threshold with the highest severity, the earliest one among equals, or null
// when none is active. With active severities 2, 4, 3 it takes the second and stops there. It does
// not lock, and the pointer is good only while the caller holds m_mutex.
const DCTableThreshold *DCTable::getSelectedThreshold() const
{
   const DCTableThreshold *selected = nullptr;
   // Starts below 0 so that an active threshold of severity 0 can still be selected.
   int severity = -1;
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
   {
      if (!threshold->isActive() || (threshold->getSeverity() <= severity))
         continue;
      selected = threshold.get();
      severity = threshold->getSeverity();
      if (severity >= SEVERITY_CRITICAL)
         break;
   }
   return selected;
}

int DCTable::getThresholdSeverity() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   const DCTableThreshold *selected = getSelectedThreshold();
   return (selected != nullptr) ? selected->getSeverity() : 0;
}

// Adds the threshold fields to the base descriptor. It takes no lock around getSelectedThreshold,
// so the caller has to hold m_mutex.
std::shared_ptr<DCObjectInfo> DCTable::createDescriptorInternal() const
{
   std::shared_ptr<DCObjectInfo> info = DCObject::createDescriptorInternal();
   const DCTableThreshold *selected = getSelectedThreshold();
   info->m_hasActiveThreshold = (selected != nullptr);
   info->m_activeThresholdSeverity = (selected != nullptr) ? selected->getSeverity() : 0;
   return info;
}

void DCTable::getEventList(HashSet<uint32_t> *eventCodes) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
   {
      eventCodes->put(threshold->getActivationEvent());
      eventCodes->put(threshold->getDeactivationEvent());
   }
}

bool DCTable::isUsingEvent(uint32_t eventCode) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return std::any_of(m_thresholds.begin(), m_thresholds.end(), [eventCode](const auto &t)
                      { return (t->getActivationEvent() == eventCode) || (t->getDeactivationEvent() == eventCode); });
}

void DCTable::getThresholdIdList(IntegerArray<uint32_t> *list) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
      list->add(threshold->getId());
}

// Hands out a copy with the same identifier, so the caller can go on using it after the lock is
// released; null when the item has no such threshold.
std::unique_ptr<DCTableThreshold> DCTable::getThresholdCopy(uint32_t thresholdId) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
   {
      if (threshold->getId() != thresholdId)
         continue;
      return std::make_unique<DCTableThreshold>(*threshold, true, thresholdId);
   }
   return nullptr;
}

void DCTable::saveStateBeforeMaintenance()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
      threshold->saveStateBeforeMaintenance();
}

void DCTable::generateEventsAfterMaintenance()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The item passes itself along because the thresholds post their events through
   // postInstanceEvent, which adds the item's name and identifiers.
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
      threshold->generateEventsAfterMaintenance(*this);
}

// Takes the states from one result shared by many thresholds. Each range holds the first row and
// the row after the last: 5 and 8 load rows 5, 6 and 7.
void DCTable::reloadThresholdState(db_result_t *result, const std::map<uint32_t, std::pair<int, int>> &ranges)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   for (const std::unique_ptr<DCTableThreshold> &threshold : m_thresholds)
   {
      auto range = ranges.find(threshold->getId());
      if (range != ranges.end())
         threshold->loadInstances(result, range->second.first, range->second.second);
      else
         threshold->loadInstances(result, 0, 0);
   }
}
