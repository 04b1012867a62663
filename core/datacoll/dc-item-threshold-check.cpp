// The walk of a single-value item's thresholds over a new value. Without
// ALL_THRESHOLDS list order is priority order: the first threshold whose
// condition holds ends the walk, and one rearmed above an active one
// announces that one again.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-threshold.h"
#include "ovcore-kernel-client-notifications.h"

#include <ovarray.h>

bool DCItem::hasScriptThresholds() const
{
   if (m_thresholds == nullptr)
      return false;
   for (int i = 0; i < m_thresholds->size(); i++)
   {
      const Threshold *threshold = m_thresholds->get(i);
      if (threshold->getFunction() == F_SCRIPT || threshold->isUsingMacros())
         return true;
   }
   return false;
}

void DCItem::checkThresholds(const ItemValue &value, const std::shared_ptr<DCObject> &self)
{
   if (m_thresholds == nullptr)
      return;
   std::shared_ptr<NetObj> target = m_owner.lock();
   std::shared_ptr<DCItem> marked = std::static_pointer_cast<DCItem>(self);
   std::vector<const ItemValue *> cache;
   for (const std::unique_ptr<ItemValue> &cached : m_cache)
      cache.push_back(cached.get());

   bool anyActive = false, anyRearmed = false, rearmedAbove = false;
   for (int i = 0; i < m_thresholds->size(); i++)
   {
      Threshold *threshold = m_thresholds->get(i);
      ItemValue fvalue, tvalue;
      ThresholdCheckResult result = threshold->check(value, cache, fvalue, tvalue, target, this);
      threshold->setLastCheckedValue(fvalue);
      ThresholdEventTexts texts;
      texts.thresholdValue = tvalue.getString();
      texts.currentValue = fvalue.getString();
      texts.dciValue = value.getString();

      if (result == ThresholdCheckResult::ACTIVATED || result == ThresholdCheckResult::VALUE_CHANGED)
      {
         postThresholdActivation(threshold, texts, marked);
         scheduleThresholdRepeat(threshold);
         NotifyClientsOnThresholdChange(m_ownerId, m_id, threshold->getId(), nullptr, static_cast<int>(result));
         anyActive = true;
         if (!(m_flags & ALL_THRESHOLDS))
            break;
      }
      else if (result == ThresholdCheckResult::DEACTIVATED)
      {
         postThresholdRearm(*threshold, texts, marked);
         rearmedAbove = !(m_flags & ALL_THRESHOLDS);
         NotifyClientsOnThresholdChange(m_ownerId, m_id, threshold->getId(), nullptr, static_cast<int>(result));
         anyRearmed = true;
      }
      else if (result == ThresholdCheckResult::ALREADY_ACTIVE)
      {
         if (rearmedAbove)
         {
            texts.repeated = true;
            postThresholdActivation(threshold, texts, marked);
         }
         anyActive = true;
         rearmedAbove = false;
         if (!(m_flags & ALL_THRESHOLDS))
            break;
      }
   }
   if (anyRearmed && !anyActive && m_allRearmedEvent != 0)
      postAllThresholdsRearmed(value.getString());
}

// Scripts and macros run on a copy with the mutex released; what the copy
// found is taken back only by thresholds not checked meanwhile, so a value
// processed in between keeps its newer state.
void DCItem::checkThresholdsOnCopy(const ItemValue &value)
{
   std::shared_ptr<DCItem> copy(new DCItem(this, true, true));
   std::shared_ptr<DCObject> self = shared_from_this();
   m_mutex.unlock();
   copy->checkThresholds(value, self);
   m_mutex.lock();
   if (m_thresholds == nullptr || copy->m_thresholds == nullptr)
      return;
   for (int i = 0; i < copy->m_thresholds->size(); i++)
   {
      const Threshold *checked = copy->m_thresholds->get(i);
      Threshold *threshold = findThreshold(checked->getId());
      if (threshold != nullptr)
         threshold->reconcile(*checked);
   }
}
