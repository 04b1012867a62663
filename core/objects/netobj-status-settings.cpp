// An object's status calculation and propagation settings, stored so that parents can read them
// without the object's mutex.
#include "ovcore-objects-netobj.h"
#include "status-settings.h"

#include <atomic>

// A parent reads these while calculating its status without taking this
// object's mutex.
static void StoreForReaders(int32_t &member, int32_t value)
{
   std::atomic_ref<int32_t>(member).store(value, std::memory_order_relaxed);
}

StatusSettings NetObj::getStatusSettings() const
{
   LockGuard lock(m_mutex);
   StatusSettings settings;
   settings.calcAlg = m_statusCalcAlg;
   settings.propAlg = m_statusPropAlg;
   settings.fixedStatus = m_fixedStatus;
   settings.shift = m_statusShift;
   settings.singleThreshold = m_statusSingleThreshold;
   for (int i = 0; i < 4; i++)
   {
      settings.translation[i] = m_statusTranslation[i];
      settings.thresholds[i] = m_statusThresholds[i];
   }
   return settings;
}

void NetObj::setStatusSettings(const StatusSettings &settings)
{
   LockGuard lock(m_mutex);
   StoreForReaders(m_statusCalcAlg, settings.calcAlg);
   StoreForReaders(m_statusPropAlg, settings.propAlg);
   StoreForReaders(m_fixedStatus, settings.fixedStatus);
   StoreForReaders(m_statusShift, settings.shift);
   StoreForReaders(m_statusSingleThreshold, settings.singleThreshold);
   for (int i = 0; i < 4; i++)
   {
      StoreForReaders(m_statusTranslation[i], settings.translation[i]);
      StoreForReaders(m_statusThresholds[i], settings.thresholds[i]);
   }
}
