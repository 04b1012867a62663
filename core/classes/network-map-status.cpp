// A network map's status: the statuses its object elements' objects pass
// up, by the map's own calculation settings or, without them, the server's.
#include "ovcore-classes-networkmap.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-status.h"

#include <algorithm>
#include <vector>

namespace
{
struct ElementStatusCounts
{
   int counted = 0;
   int atLeast[STATUS_CRITICAL + 1] = {};
   int mostCritical = STATUS_NORMAL;
};

// Only objects passing up normal to critical count; none at all is normal.
int StatusByThresholds(const ElementStatusCounts &counts, const int *thresholds)
{
   if (counts.counted == 0)
      return STATUS_NORMAL;
   for (int severity = STATUS_CRITICAL; severity >= STATUS_WARNING; severity--)
   {
      if (counts.atLeast[severity] * 100 / counts.counted >= thresholds[severity - 1])
         return severity;
   }
   return STATUS_NORMAL;
}
} // namespace

int NetworkMap::statusFromElements() const
{
   std::vector<uint32_t> objectIds;
   int algorithm;
   int thresholds[4];
   {
      LockGuard guard(m_mutex);
      for (const std::unique_ptr<NetworkMapElement> &element : m_content.elements)
      {
         if (auto *object = dynamic_cast<const NetworkMapObject *>(element.get()))
            objectIds.push_back(object->getObjectId());
      }
      algorithm = m_statusCalcAlg;
      int singleThreshold = m_statusSingleThreshold;
      const int *multipleThresholds = m_statusThresholds;
      int *defaultThresholds;
      if (algorithm == CALC_DEFAULT)
      {
         algorithm = GetDefaultStatusCalculation(&singleThreshold, &defaultThresholds);
         multipleThresholds = defaultThresholds;
      }
      for (int i = 0; i < 4; i++)
         thresholds[i] = (algorithm == CALC_SINGLE_THRESHOLD) ? singleThreshold : multipleThresholds[i];
   }

   // Looked up outside the map's mutex: the index takes its own lock.
   ElementStatusCounts counts;
   for (uint32_t objectId : objectIds)
   {
      std::shared_ptr<NetObj> object = FindObjectById(objectId);
      if (object == nullptr)
         continue;
      int status = object->getPropagatedStatus();
      if ((status < STATUS_NORMAL) || (status > STATUS_CRITICAL))
         continue;
      counts.counted++;
      for (int severity = STATUS_NORMAL; severity <= status; severity++)
         counts.atLeast[severity]++;
      counts.mostCritical = std::max(counts.mostCritical, status);
   }

   if (algorithm == CALC_MOST_CRITICAL)
      return counts.mostCritical;
   if ((algorithm == CALC_SINGLE_THRESHOLD) || (algorithm == CALC_MULTIPLE_THRESHOLDS))
      return StatusByThresholds(counts, thresholds);
   return STATUS_NORMAL;
}

void NetworkMap::calculateCompoundStatus(bool forcedRecalc)
{
   int current = getStatus();
   bool calculates;
   {
      LockGuard guard(m_mutex);
      calculates = (NetObj::m_flags & MAP_CALCULATE_STATUS) != 0;
   }
   if (!calculates)
   {
      if ((current != STATUS_NORMAL) && (current != STATUS_UNMANAGED))
         setCompoundStatus(STATUS_NORMAL);
      return;
   }
   if (current == STATUS_UNMANAGED)
      return;
   // setCompoundStatus announces a change; a forced one is announced as well.
   if (!setCompoundStatus(statusFromElements()) && forcedRecalc)
      setModified(0, true);
}
