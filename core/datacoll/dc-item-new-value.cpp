// The road of one collected value through a single-value item: the
// transformation, the raw value, the writers, the storage drivers, the
// cluster feed, the thresholds, the interface utilization and the value
// cache. Nothing here waits for the database but a threshold changing
// state: every other write is queued for the writers.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-anomaly.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-dc-services.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-objects-classes.h"
#include "ovcore-kernel-settings.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <cwchar>

static const wchar_t DEBUG_TAG_NEW_VALUE[] = L"dc.poller";

DataCollectionError DCItem::processNewValue(Timestamp timestamp, const wchar_t *text, bool *updateStatus, bool allowPastDataPoints,
                                            const SampleAttributes *attributes)
{
   *updateStatus = false;
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   if (owner == nullptr)
      return DCE_COLLECTION_ERROR;
   return processNewValueLocked(owner, timestamp, text, nullptr, updateStatus, allowPastDataPoints, attributes);
}

// The caller's reference to the owner is used when it is the item's own:
// taking the owner from the item costs two atomic operations a value.
DataCollectionError DCItem::processCollectedValue(const std::shared_ptr<DataCollectionOwner> &owner, Timestamp timestamp,
                                                  const wchar_t *text, const char *utf8Text, bool *updateStatus)
{
   *updateStatus = false;
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (m_status == ITEM_STATUS_NOT_SUPPORTED)
      setStatus(ITEM_STATUS_ACTIVE, true, false);
   int64_t ms = timestamp.asMilliseconds();
   DataCollectionError rc = DCE_SUCCESS;
   if ((m_status != ITEM_STATUS_DISABLED) && (ms != m_lastValueTimestamp))
   {
      bool isOwn = (owner != nullptr) && !m_owner.owner_before(owner) && !owner.owner_before(m_owner);
      std::shared_ptr<DataCollectionOwner> taken = isOwn ? nullptr : m_owner.lock();
      if (isOwn || (taken != nullptr))
         rc = processNewValueLocked(isOwn ? owner : taken, timestamp, text, utf8Text, updateStatus, false, nullptr);
      else
         rc = DCE_COLLECTION_ERROR;
   }
   m_lastPollTime = std::max(m_lastPollTime, ms);
   return rc;
}

DataCollectionError DCItem::processNewValueLocked(const std::shared_ptr<DataCollectionOwner> &owner, Timestamp timestamp,
                                                  const wchar_t *text, const char *utf8Text, bool *updateStatus, bool allowPastDataPoints,
                                                  const SampleAttributes *attributes)
{
   int64_t ms = timestamp.asMilliseconds();
   if (!allowPastDataPoints && ms < m_lastValueTimestamp)
      return DCE_COLLECTION_ERROR;

   ItemValue rawValue(text, timestamp, false);
   int64_t prevValueTimestamp = m_prevValueTimestamp;
   if (prevValueTimestamp == 0)
      m_prevRawValue = rawValue;

   // Most items keep a value as it came: then one record is both.
   if ((owner->getObjectClass() != OBJECT_CLUSTER || (m_flags & TRANSFORM_AGGREGATED)) && transformsValues())
   {
      ItemValue transformed(rawValue);
      DataCollectionError rc = transform(&transformed, (ms > prevValueTimestamp) ? ms - prevValueTimestamp : 0);
      if (rc != DCE_SUCCESS)
         return rc;
      acceptNewValue(owner, timestamp, prevValueTimestamp, rawValue, transformed, utf8Text, updateStatus, attributes);
   }
   else
   {
      acceptNewValue(owner, timestamp, prevValueTimestamp, rawValue, rawValue, utf8Text, updateStatus, attributes);
   }
   return DCE_SUCCESS;
}

// value may be rawValue itself; it goes into the cache last.
void DCItem::acceptNewValue(const std::shared_ptr<DataCollectionOwner> &owner, Timestamp timestamp, int64_t prevValueTimestamp,
                            const ItemValue &rawValue, ItemValue &value, const char *utf8Text, bool *updateStatus,
                            const SampleAttributes *attributes)
{
   int64_t ms = timestamp.asMilliseconds();
   m_errorCount = 0;
   m_lastCollectionError = DCE_SUCCESS;

   bool isNewest = ms > prevValueTimestamp;
   if (isNewest)
   {
      *updateStatus = isStatusChange(value);
      detectAnomalies(owner, value);
      m_prevRawValue = rawValue;
      m_prevValueTimestamp = ms;
      int64_t cacheTimestamp = (m_cacheLoaded && !m_cache.empty()) ? m_cache.back()->getTimestamp().asMilliseconds() : 0;
      QueueRawDciDataUpdate(ms, m_id, rawValue.getString(), value.getString(), cacheTimestamp, m_anomalyDetected);
   }

   bool stored = false;
   if (isToBeStored(value))
   {
      stored = (m_retentionType != DCI_RETENTION_NONE);
      if (stored)
         storeValue(owner, timestamp, rawValue.getString(), utf8Text, value, attributes);
      if (g_flags & AF_PERFDATA_STORAGE_DRIVER_LOADED)
         forwardToStorageDrivers(timestamp, prevValueTimestamp, value.getString());
   }
   HAChannelQueueDataCollectionValue(owner->getId(), m_id, ms, rawValue.getString(), value.getString(), stored, m_anomalyDetected);

   // Without thresholds or their suspension there is nothing to check, and
   // the clock is not read.
   bool hasThresholdWork = (m_thresholds != nullptr) || (m_thresholdDisableEndTime > 0);
   if (hasThresholdWork && m_cacheLoaded && ms >= m_prevValueTimestamp && isThresholdCheckDue(ms))
   {
      if (hasScriptThresholds())
         checkThresholdsOnCopy(value);
      else
         checkThresholds(value, nullptr);
      endThresholdSuspension(owner);
   }

   updateInterfaceUtilization(value);
   updateCache(std::move(value));
}

bool DCItem::isStatusChange(const ItemValue &value) const
{
   if (!(m_flags & CALCULATE_NODE_STATUS))
      return false;
   return m_cache.empty() || !m_cacheLoaded || value.getUInt32() != m_cache.front()->getUInt32();
}

void DCItem::detectAnomalies(const std::shared_ptr<DataCollectionOwner> &owner, const ItemValue &value)
{
   m_anomalyDetected = false;
   if (m_flags & ANOMALY_DETECTION_IFOREST)
   {
      m_anomalyDetected = IsAnomalousValue(*owner, *this, value.getDouble(), 0.75, 1, 30, 60) &&
                          IsAnomalousValue(*owner, *this, value.getDouble(), 0.75, 7, 10, 60);
      ovlog_debug_tag(DEBUG_TAG_NEW_VALUE, 6, L"Value %f is %ls (isolation forest detector)", value.getDouble(),
                      m_anomalyDetected ? L"an anomaly" : L"not an anomaly");
   }
   m_aiAnomalyDetected = false;
   if (m_flags & ANOMALY_DETECTION_AI)
   {
      m_aiAnomalyDetected = checkAnomalyAIProfile(value, time(nullptr));
      ovlog_debug_tag(DEBUG_TAG_NEW_VALUE, 6, L"Value %f is %ls (AI detector)", value.getDouble(),
                      m_aiAnomalyDetected ? L"an anomaly" : L"not an anomaly");
      if (m_aiAnomalyDetected)
         m_anomalyDetected = true;
   }
}

// Every sampleSaveInterval-th value, and with STORE_CHANGES_ONLY only a
// text that differs from the newest cached one (an unknown one counts as
// the same).
bool DCItem::isToBeStored(const ItemValue &value)
{
   if (m_sampleSaveInterval > 1)
   {
      if (++m_sampleSaveCounter < m_sampleSaveInterval)
         return false;
      m_sampleSaveCounter = 0;
   }
   if (!(m_flags & STORE_CHANGES_ONLY))
      return true;
   return m_cacheLoaded && !m_cache.empty() && wcscmp(value.getString(), m_cache.front()->getString()) != 0;
}

// A raw text the caller has in UTF-8 already goes to the writers as it is
// when the transformation left it unchanged.
void DCItem::storeValue(const std::shared_ptr<DataCollectionOwner> &owner, Timestamp timestamp, const wchar_t *rawValue,
                        const char *utf8RawValue, const ItemValue &value, const SampleAttributes *attributes)
{
   int storageClass = static_cast<int>(storageClassLocked());
   if ((utf8RawValue != nullptr) && ((rawValue == value.getString()) || (wcscmp(rawValue, value.getString()) == 0)))
      QueueIDataInsertUtf8(timestamp.asMilliseconds(), owner->getId(), m_id, utf8RawValue, storageClass, attributes);
   else
      QueueIDataInsert(timestamp.asMilliseconds(), owner->getId(), m_id, rawValue, value.getString(), storageClass, attributes);
   if (g_dbSyntax != DB_SYNTAX_TSDB && !(g_flags & AF_SINGLE_TABLE_PERF_DATA) &&
       isAggregationActive(ConfigReadBoolean(L"DataCollection.Aggregation.Enabled", false)))
      pushBackAggregationWatermark(timestamp.asMilliseconds());
}

// The drivers get a copy so that they run without the item's lock.
void DCItem::forwardToStorageDrivers(Timestamp timestamp, int64_t prevValueTimestamp, const wchar_t *value)
{
   std::unique_ptr<DCItem> copy(new DCItem(this, false));
   String text(value);
   m_mutex.unlock();
   ForwardToPerfDataStorage(copy.get(), timestamp, Timestamp::fromMilliseconds(prevValueTimestamp), text.cstr());
   m_mutex.lock();
}

// Values of the past day (or whatever "DataCollection.OfflineDataRelevanceTime"
// says) count while thresholds are not suspended.
bool DCObject::isThresholdCheckDue(int64_t ms) const
{
   time_t seconds = ms / 1000;
   if (m_thresholdDisableEndTime != 0 && (m_thresholdDisableEndTime < 0 || m_thresholdDisableEndTime >= seconds))
      return false;
   return g_offlineDataRelevanceTime <= 0 || ms > GetCurrentTimeMs() - g_offlineDataRelevanceTime;
}

void DCObject::endThresholdSuspension(const std::shared_ptr<DataCollectionOwner> &owner)
{
   if (m_thresholdDisableEndTime <= 0 || m_thresholdDisableEndTime >= time(nullptr))
      return;
   m_thresholdDisableEndTime = 0;
   owner->setModified(CHANGE_DATA_COLLECTION, true);
}
