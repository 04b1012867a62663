// Collections that yield no value: the item counts consecutive errors and
// remembers the last one. Thresholds on errors come with thresholds.
#include "ovcore-datacoll-item.h"

void DCItem::processNewError(DataCollectionError error, Timestamp)
{
   LockGuardT<Mutex> lock(m_mutex);
   clearInterfaceUtilization();
   m_errorCount++;
   m_lastCollectionError = static_cast<uint8_t>(error);
}
