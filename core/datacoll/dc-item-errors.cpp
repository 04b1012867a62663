// Collections that yield no value: the item counts consecutive errors,
// remembers the last one and lets its "error" thresholds activate or rearm,
// with the same events, client notices and repeats as value thresholds.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-threshold.h"
#include "ovcore-kernel-client-notifications.h"

#include <ovarray.h>

void DCItem::processNewError(DataCollectionError error, Timestamp)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   clearInterfaceUtilization();
   m_errorCount++;
   m_lastCollectionError = static_cast<uint8_t>(error);
   if (m_thresholds == nullptr)
      return;

   // Collection errors have no value to show and the error walk names no threshold.
   ThresholdEventTexts texts;
   texts.withThresholdId = false;
   bool anyActive = false, anyRearmed = false;
   for (int i = 0; i < m_thresholds->size(); i++)
   {
      Threshold *threshold = m_thresholds->get(i);
      ThresholdCheckResult result = threshold->checkError(m_errorCount);
      if (result == ThresholdCheckResult::ACTIVATED)
      {
         postThresholdActivation(threshold, texts, nullptr);
         scheduleThresholdRepeat(threshold);
         NotifyClientsOnThresholdChange(m_ownerId, m_id, threshold->getId(), nullptr, static_cast<int>(result));
      }
      else if (result == ThresholdCheckResult::DEACTIVATED)
      {
         postThresholdRearm(*threshold, texts, nullptr);
         NotifyClientsOnThresholdChange(m_ownerId, m_id, threshold->getId(), nullptr, static_cast<int>(result));
         anyRearmed = true;
         continue;
      }
      if (result == ThresholdCheckResult::ACTIVATED || result == ThresholdCheckResult::ALREADY_ACTIVE)
      {
         anyActive = true;
         if (!(m_flags & ALL_THRESHOLDS))
            break;
      }
   }
   if (anyRearmed && !anyActive && m_allRearmedEvent != 0)
      postAllThresholdsRearmed(nullptr);
}
