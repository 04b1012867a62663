// A single-value item: its construction and copies, the fields of its values' type, delta,
// unit and samples, its thresholds, and the descriptor that sums up the active ones.
#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-threshold.h"

#include <ovjson.h>
#include <ovsl-value.h>
#include <ovstrset.h>

#include <algorithm>

// Event severities run from 0 (normal) to 4 (critical).
static constexpr int SEVERITY_CRITICAL = 4;

// Builds an item from values already at hand. The base constructor takes everything that is not
// specific to single values, and the item starts without a threshold list, which every reader here
// has to expect as a null pointer.
DCItem::DCItem(uint32_t id, const wchar_t *name, int origin, int dataType, int scheduleType, const wchar_t *pollingInterval,
               int retentionType, const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner,
               const wchar_t *description, const wchar_t *systemTag)
    : DCObject(id, name, origin, scheduleType, pollingInterval, retentionType, retentionTime, owner, description, systemTag),
      m_dataType(static_cast<uint8_t>(dataType))
{
   // Runs last, once the base part and m_dataType are set. No lock is needed because no other
   // thread can know the item yet.
   updateCacheSizeInternal();
}

// Makes either of two kinds of copy. A shadow copy also takes the runtime state: cached values,
// previous value, anomaly marks, save counter and aggregation watermark. Any other copy takes the
// definition only, leaves that state at its initial values and gives its thresholds new ids. A new
// member has to be added here by hand, in the group it belongs to.
DCItem::DCItem(const DCItem *src, bool shadowCopy, bool copyThresholds) : DCObject(src, shadowCopy)
{
   {
      // It is the source that others may be changing, so its mutex is held; the new item is still
      // private to this thread.
      LockGuardT<LightRecursiveMutex> lock(src->m_mutex);
      m_dataType = src->m_dataType;
      m_transformedDataType = src->m_transformedDataType;
      m_deltaCalculation = src->m_deltaCalculation;
      m_unitName = src->m_unitName;
      m_sampleSaveInterval = src->m_sampleSaveInterval;
      m_snmpRawValueType = src->m_snmpRawValueType;
      m_sampleCount = src->m_sampleCount;
      m_allRearmedEvent = src->m_allRearmedEvent;
      m_aggregationDisabled = src->m_aggregationDisabled;
      m_hourlyRetention = src->m_hourlyRetention;
      m_dailyRetention = src->m_dailyRetention;
      m_multiplier = src->m_multiplier;
      m_mappingTableId = src->m_mappingTableId;
      m_aiHint = src->m_aiHint;
      m_predictionEngine = src->m_predictionEngine;
      // The destructor drops one reference to the profile, so each item needs its own. The deep
      // copy also keeps later changes to one item's profile out of the other's.
      m_anomalyProfile = (src->m_anomalyProfile != nullptr) ? json_deep_copy(src->m_anomalyProfile) : nullptr;
      m_anomalyProfileTimestamp = src->m_anomalyProfileTimestamp;
      if (shadowCopy)
      {
         // The cache owns its values, so each one is duplicated, in the same order.
         for (const auto &value : src->m_cache)
            m_cache.push_back(std::make_unique<ItemValue>(*value));
         // Size and loaded mark describe the cache just copied and must travel with it.
         m_requiredCacheSize = src->m_requiredCacheSize;
         m_cacheLoaded = src->m_cacheLoaded;
         m_prevValueTimestamp = src->m_prevValueTimestamp;
         m_prevDeltaValue = src->m_prevDeltaValue;
         m_anomalyDetected = src->m_anomalyDetected;
         m_aiAnomalyDetected = src->m_aiAnomalyDetected;
         m_sampleSaveCounter = src->m_sampleSaveCounter;
         m_aggregationWatermark = src->m_aggregationWatermark;
      }
      // Without copyThresholds the new item keeps a null list, the same state as an item that
      // never had a threshold.
      if (copyThresholds && src->m_thresholds != nullptr)
      {
         // The list owns its elements and deletes them, hence a new Threshold for each entry
         // rather than a shared pointer.
         m_thresholds = std::make_unique<ObjectArray<Threshold>>(src->m_thresholds->size(), 8, Ownership::True);
         for (int i = 0; i < src->m_thresholds->size(); i++)
            m_thresholds->add(new Threshold(*src->m_thresholds->get(i), shadowCopy));
      }
   }
   // With the source's lock released: see the threshold's copy.
   if (!shadowCopy && (m_thresholds != nullptr))
   {
      // Only an independent copy needs ids of its own. A shadow copy keeps what the threshold's
      // copy constructor gave it.
      for (int i = 0; i < m_thresholds->size(); i++)
         m_thresholds->get(i)->createId();
   }
}

DCItem::~DCItem()
{
   // Jansson ignores a null pointer here, so an item without a profile needs no test.
   json_decref(m_anomalyProfile);
}

DCObject *DCItem::clone() const
{
   // An independent item with thresholds under new ids and without cached values or previous
   // value. The caller owns the returned object.
   return new DCItem(this, false, true);
}

int DCItem::getDataType() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_dataType;
}

int DCItem::getTransformedDataType() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // DCI_DATA_TYPE_NULL stands for "no type of its own": the values then keep the collected type.
   // With m_dataType FLOAT and no transformed type set, the result is FLOAT.
   return (m_transformedDataType != DCI_DATA_TYPE_NULL) ? m_transformedDataType : m_dataType;
}

// Thresholds compute in the type of the transformed values.
void DCItem::setTransformedDataType(int dataType)
{
   // The new type is stored before the loop, so a threshold that reads the item back during
   // associate() finds it. Such a read can take the mutex again because it is recursive.
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_transformedDataType = static_cast<uint8_t>(dataType);
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
      m_thresholds->get(i)->associate(this);
}

int DCItem::getDeltaCalculation() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_deltaCalculation;
}

void DCItem::setDeltaCalculation(int method)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_deltaCalculation = static_cast<uint8_t>(method);
}

SharedString DCItem::getUnitName() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_unitName;
}

void DCItem::setUnitName(const wchar_t *unitName)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_unitName = SharedString(unitName);
}

// Maps a collection type to the script value type. Counters become plain unsigned integers of
// their width, and a type without a case, strings included, is handed over as a string.
int DCItem::getOVSLDataType(int dataType)
{
   switch (dataType)
   {
      case DCI_DATA_TYPE_INT32:
         return OVSL_VALUE_INT32;
      case DCI_DATA_TYPE_UINT32:
      case DCI_DATA_TYPE_COUNTER32:
         return OVSL_VALUE_UINT32;
      case DCI_DATA_TYPE_INT64:
         return OVSL_VALUE_INT64;
      case DCI_DATA_TYPE_UINT64:
      case DCI_DATA_TYPE_COUNTER64:
         return OVSL_VALUE_UINT64;
      case DCI_DATA_TYPE_FLOAT:
         return OVSL_VALUE_REAL;
      default:
         return OVSL_VALUE_STRING;
   }
}

int32_t DCItem::getSampleSaveInterval() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_sampleSaveInterval;
}

void DCItem::setSampleSaveInterval(int32_t interval)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_sampleSaveInterval = interval;
}

uint16_t DCItem::getSnmpRawValueType() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_snmpRawValueType;
}

void DCItem::setSnmpRawValueType(uint16_t type)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_snmpRawValueType = type;
}

int32_t DCItem::getSampleCount() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_sampleCount;
}

void DCItem::setSampleCount(int32_t count)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_sampleCount = count;
}

void DCItem::setAllRearmedEvent(uint32_t eventCode)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_allRearmedEvent = eventCode;
}

int64_t DCItem::getPrevValueTimestamp() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_prevValueTimestamp;
}

void DCItem::addThreshold(Threshold *threshold)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The list is created with the first threshold, so null means that none was ever added or
   // copied.
   if (m_thresholds == nullptr)
      m_thresholds = std::make_unique<ObjectArray<Threshold>>(8, 8, Ownership::True);
   // The list takes ownership: the caller must not delete the threshold afterwards.
   m_thresholds->add(threshold);
   // Has to follow the add, so that the size is worked out with the new threshold in the list.
   updateCacheSizeInternal();
}

// The active thresholds set the summary: the first one alone, or with
// ALL_THRESHOLDS every one, and none beyond a critical one.
std::shared_ptr<DCObjectInfo> DCItem::createDescriptorInternal() const
{
   // The base fills the common fields first and this method adds to the same object. Unlike the
   // getters, it takes no lock itself.
   std::shared_ptr<DCObjectInfo> info = DCObject::createDescriptorInternal();
   info->m_dataType = m_dataType;
   info->m_transformedDataType = m_transformedDataType;
   info->m_unitName = m_unitName;
   info->m_multiplier = m_multiplier;
   info->m_mappingTableId = m_mappingTableId;
   if (m_thresholds == nullptr)
      return info;
   for (int i = 0; i < m_thresholds->size(); i++)
   {
      const Threshold *threshold = m_thresholds->get(i);
      if (!threshold->isReached())
         continue;
      info->m_hasActiveThreshold = true;
      // With ALL_THRESHOLDS and reached severities 2, 4, 3 the maximum goes from 2 to 4 and the
      // loop ends before the third. Without the flag it ends after the first, with 2.
      info->m_activeThresholdSeverity = std::max(info->m_activeThresholdSeverity, threshold->getCurrentSeverity());
      if (!(m_flags & ALL_THRESHOLDS) || info->m_activeThresholdSeverity >= SEVERITY_CRITICAL)
         break;
   }
   return info;
}

void DCItem::getScriptDependencies(StringSet *scripts) const
{
   // The base method takes and releases the mutex itself; the thresholds then add their scripts to
   // the same set under a second lock.
   DCObject::getScriptDependencies(scripts);
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (m_thresholds == nullptr)
      return;
   for (int i = 0; i < m_thresholds->size(); i++)
      m_thresholds->get(i)->getScriptDependencies(scripts);
}
