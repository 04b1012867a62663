// An object's compound status: the children's statuses by the chosen algorithm and thresholds,
// merged with alarms, the class's own part and modules, then propagated to the parents.
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-alarm-severity.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-status-batch.h"
#include "status-algorithms.h"

#include <ovsrvflags.h>

#include <atomic>

// The status and the propagation settings are read by parents without this
// object's mutex; see the class.
static int32_t LoadRelaxed(const int32_t &value)
{
   // The cast is there because atomic_ref<int32_t> binds to a non-const object; the load itself
   // changes nothing.
   return std::atomic_ref<int32_t>(const_cast<int32_t &>(value)).load(std::memory_order_relaxed);
}

// Writers in this file call this with m_mutex held; the atomic store is for readers that do not
// take it. Relaxed order keeps each single value whole but sets no order between several values.
static void StoreRelaxed(int32_t &member, int32_t value)
{
   std::atomic_ref<int32_t>(member).store(value, std::memory_order_relaxed);
}

// Classes with a status source of their own override this. An override must accept a null buffer,
// which mergeAlarmAndAdditionalStatus passes when it wants the status alone.
int NetObj::getAdditionalMostCriticalStatus(StringBuffer *)
{
   return STATUS_UNKNOWN;
}

StatusPropagation NetObj::getStatusPropagation() const
{
   StatusPropagation propagation;
   propagation.algorithm = LoadRelaxed(m_statusPropAlg);
   propagation.fixedStatus = LoadRelaxed(m_fixedStatus);
   propagation.shift = LoadRelaxed(m_statusShift);
   for (int i = 0; i < 4; i++)
      propagation.translation[i] = LoadRelaxed(m_statusTranslation[i]);
   return propagation;
}

int NetObj::getStatusUnlocked() const
{
   return LoadRelaxed(m_status);
}

int NetObj::getPropagatedStatus() const
{
   return getStatusPropagation().apply(getStatusUnlocked());
}

// The object's own settings are read under the mutex. With CALC_DEFAULT, its stored thresholds are
// ignored and the server's defaults supply the algorithm and thresholds together.
StatusCalculation NetObj::getStatusCalculation() const
{
   LockGuard guard(m_mutex);
   if (m_statusCalcAlg != CALC_DEFAULT)
      return StatusCalculation(m_statusCalcAlg, m_statusSingleThreshold, m_statusThresholds);
   int singleThreshold;
   int *thresholds;
   int algorithm = GetDefaultStatusCalculation(&singleThreshold, &thresholds);
   return StatusCalculation(algorithm, singleThreshold, thresholds);
}

// Holds the list's read lock for the whole loop. getPropagatedStatus reads through atomics, so no
// child's mutex is taken under that lock.
ChildStatusCounts NetObj::countChildStatuses() const
{
   ChildStatusCounts counts;
   childListLock.readLock();
   for (const std::shared_ptr<NObject> &child : childList)
      counts.add(static_cast<const NetObj &>(*child).getPropagatedStatus());
   childListLock.unlock();
   return counts;
}

// Alarms, the class's own contribution and the modules, each skipped once
// the status is critical.
int NetObj::mergeAlarmAndAdditionalStatus(int status)
{
   status = MergeStatus(status, GetObjectAlarmSeverity(id));
   if (status == STATUS_CRITICAL)
      return status;
   status = MergeStatus(status, getAdditionalMostCriticalStatus(nullptr));
   // Modules are not called during shutdown; the status merged so far stands.
   if (status == STATUS_CRITICAL || IsServerFlagSet(AF_SHUTDOWN))
      return status;
   ForEachModuleEntry(&OVMODULE::pfCalculateObjectStatus,
                      [this, &status](const OVMODULE &, auto calculate)
                      {
                         status = MergeStatus(status, calculate(this));
                         return status == STATUS_CRITICAL;
                      });
   return status;
}

// Works upwards: a change here makes the parents recalculate, while an unchanged status ends the
// climb unless forcedRecalc is set. An unmanaged object keeps its status even when forced.
void NetObj::calculateCompoundStatus(bool forcedRecalc)
{
   if (getStatusUnlocked() == STATUS_UNMANAGED)
      return;

   int status = StatusFromChildren(getStatusCalculation(), countChildStatuses());
   if (status != STATUS_CRITICAL)
      status = mergeAlarmAndAdditionalStatus(status);

   // The order matters: setCompoundStatus stores the status and must run in either case. With
   // forcedRecalc tested first, a forced call would skip the store.
   if (!setCompoundStatus(status) && !forcedRecalc)
      return;

   // Goes through a snapshot, so the parents are recalculated without iterating over the live
   // list.
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
      StatusRecalculationBatch::recalculateParent(static_cast<NetObj &>(*parent));
}

// Stores and announces the status but does not make the parents recalculate.
void NetObj::setStatusUnknown()
{
   setCompoundStatus(STATUS_UNKNOWN);
}

// Returns whether the status differed from the stored one, which calculateCompoundStatus uses to
// decide about the parents. An equal status is neither stored nor announced.
bool NetObj::setCompoundStatus(int status)
{
   m_mutex.lock();
   bool changed = (status != m_status);
   if (changed)
      StoreRelaxed(m_status, status);
   m_mutex.unlock();
   // Announced outside the mutex: the sessions' read checks may climb the
   // parent lists. The status reaches the database with the runtime data.
   if (changed)
      setModified(0, true);
   return changed;
}

// The arguments depend on the method: a single threshold uses arg1, multiple thresholds use all
// four, and other methods ignore them. Values belonging to the methods not chosen stay stored. The
// status itself is not recalculated here.
void NetObj::setStatusCalculation(int method, int arg1, int arg2, int arg3, int arg4)
{
   m_mutex.lock();
   m_statusCalcAlg = method;
   if (method == CALC_SINGLE_THRESHOLD)
   {
      m_statusSingleThreshold = arg1;
   }
   else if (method == CALC_MULTIPLE_THRESHOLDS)
   {
      m_statusThresholds[0] = arg1;
      m_statusThresholds[1] = arg2;
      m_statusThresholds[2] = arg3;
      m_statusThresholds[3] = arg4;
   }
   m_mutex.unlock();
   setModified(CHANGE_PROPERTIES);
}

// Uses atomic stores because getStatusPropagation reads these fields without the mutex.
// PROPAGATE_RELATIVE with arg1 = -1 sets the shift to -1 and leaves the fixed status and the
// translation table as they were.
void NetObj::setStatusPropagation(int method, int arg1, int arg2, int arg3, int arg4)
{
   m_mutex.lock();
   StoreRelaxed(m_statusPropAlg, method);
   if (method == PROPAGATE_TRANSLATED)
   {
      StoreRelaxed(m_statusTranslation[0], arg1);
      StoreRelaxed(m_statusTranslation[1], arg2);
      StoreRelaxed(m_statusTranslation[2], arg3);
      StoreRelaxed(m_statusTranslation[3], arg4);
   }
   else if (method == PROPAGATE_RELATIVE)
   {
      StoreRelaxed(m_statusShift, arg1);
   }
   else if (method == PROPAGATE_FIXED)
   {
      StoreRelaxed(m_fixedStatus, arg1);
   }
   m_mutex.unlock();
   setModified(CHANGE_PROPERTIES);
}
