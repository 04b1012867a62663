// Values that a computation hands to a computed item directly, with the
// quality data of the sample; a missing sample keeps only its quality data.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-sample-attributes.h"
#include "ovcore-datacoll-writer.h"

#include <cmath>
#include <cstdio>

// Screens and forwards one computed sample. Bad quality data or an item of another origin stops it
// at once, a sample without a value only has its quality data queued, and a finite number becomes
// text for the text overload of processNewValue. Bounds must be finite only where a value goes
// with them.
static bool AreValidAttributes(const SampleAttributes *attributes)
{
   if (attributes == nullptr)
      return true;
   if (attributes->hasBounds && attributes->quality != SAMPLE_QUALITY_NO_VALUE &&
       (!std::isfinite(attributes->lowerBound) || !std::isfinite(attributes->upperBound)))
      return false;
   return std::isfinite(attributes->completeness);
}

bool DCItem::processNewValue(Timestamp timestamp, double value, const SampleAttributes *attributes)
{
   if (getOrigin() != DCI_ORIGIN_COMPUTED || !AreValidAttributes(attributes))
      return false;

   // The value argument is not looked at here, so it may be NaN.
   if (attributes != nullptr && attributes->quality == SAMPLE_QUALITY_NO_VALUE)
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      if (m_retentionType != DCI_RETENTION_NONE)
         QueueSampleAttributes(timestamp.asMilliseconds(), m_ownerId, m_id, static_cast<int>(getStorageClass()), *attributes);
      return true;
   }
   if (!std::isfinite(value))
      return false;

   wchar_t text[64];
   // Fifteen significant digits turn 0.1 into "0.1", where seventeen would give
   // "0.10000000000000001".
   swprintf(text, 64, L"%.15g", value);
   bool updateStatus;
   DataCollectionError rc = processNewValue(timestamp, text, &updateStatus, true, attributes);
   if (rc != DCE_SUCCESS)
   {
      // Only a failure of the text overload counts as a collection error; the rejections above
      // leave the error count alone.
      processNewError(rc, Timestamp::now());
      return false;
   }
   std::shared_ptr<DataCollectionOwner> owner = getOwner();
   if (updateStatus && owner != nullptr)
      owner->calculateCompoundStatus(false);
   return true;
}
