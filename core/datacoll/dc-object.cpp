// What every item kind has: construction and copies, the defaults of polling and retention,
// the owner, and the storage class that its retention time selects.
#include "ovcore-datacoll-item.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-dc-services.h"

#include <ovdb.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

// Both defaults are references to the server's configuration variables, not copies, so a changed
// setting is seen here at once, and a write here would change the setting.
uint32_t &DCObject::m_defaultPollingInterval = g_defaultDCIPollingInterval;
uint32_t &DCObject::m_defaultRetentionTime = g_defaultDCIRetentionTime;

// The identifier stays 0 here, and addDCObject refuses such an item, so it must get one before it
// joins an owner.
DCObject::DCObject(const std::shared_ptr<DataCollectionOwner> &owner)
    : m_id(0), m_guid(uuid::generate()), m_owner(owner), m_ownerId((owner != nullptr) ? owner->getId() : 0)
{
}

DCObject::DCObject(uint32_t id, const wchar_t *name, int origin, int scheduleType, const wchar_t *pollingInterval, int retentionType,
                   const wchar_t *retentionTime, const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *description,
                   const wchar_t *systemTag)
    : m_id(id), m_guid(uuid::generate()), m_owner(owner), m_ownerId((owner != nullptr) ? owner->getId() : 0), m_name(name),
      m_description(description), m_systemTag(systemTag), m_pollingIntervalSrc(pollingInterval), m_retentionTimeSrc(retentionTime),
      m_pollingScheduleType(static_cast<uint8_t>(scheduleType)), m_retentionType(static_cast<uint8_t>(retentionType)),
      m_origin(static_cast<uint8_t>(origin)), m_status(ITEM_STATUS_ACTIVE)
{
   // Runs in the body because it needs the interval and retention sources that the initializers
   // have just set.
   updateTimeIntervalsInternal();
}

// The copy keeps identifier and GUID and so stands for the same item; changeBinding with a new id
// makes it a separate one. Intervals are copied as numbers and not worked out again.
DCObject::DCObject(const DCObject *src, bool shadowCopy) : m_id(src->m_id)
{
   LockGuardT<LightRecursiveMutex> lock(src->m_mutex);
   m_guid = src->m_guid;
   m_owner = src->m_owner;
   m_ownerId = src->m_ownerId;
   m_name = src->m_name;
   m_description = src->m_description;
   m_systemTag = src->m_systemTag;
   m_userTag = src->m_userTag;
   m_pollingInterval = src->m_pollingInterval;
   m_retentionTime = src->m_retentionTime;
   m_pollingIntervalSrc = src->m_pollingIntervalSrc;
   m_retentionTimeSrc = src->m_retentionTimeSrc;
   m_pollingScheduleType = src->m_pollingScheduleType;
   m_retentionType = src->m_retentionType;
   m_origin = src->m_origin;
   m_status = src->m_status;
   m_flags = src->m_flags;
   m_stateFlags = src->m_stateFlags;
   m_templateId = src->m_templateId;
   m_templateItemId = src->m_templateItemId;
   // Each item owns its schedule list, so the copy needs one of its own.
   if (src->m_schedules != nullptr)
      m_schedules.reset(new StringList(*src->m_schedules));
   m_resourceId = src->m_resourceId;
   m_sourceNode = src->m_sourceNode;
   m_snmpPort = src->m_snmpPort;
   m_snmpVersion = src->m_snmpVersion;
   m_snmpContext = src->m_snmpContext;
   m_snmpAgentName = src->m_snmpAgentName;
   m_perfTabSettings = src->m_perfTabSettings;
   m_transformationScriptSource = src->m_transformationScriptSource;
   m_compiledTransformationScript = src->m_compiledTransformationScript;
   m_comments = src->m_comments;
   m_instanceDiscoveryMethod = src->m_instanceDiscoveryMethod;
   m_instanceDiscoveryData = src->m_instanceDiscoveryData;
   m_instanceFilterSource = src->m_instanceFilterSource;
   m_compiledInstanceFilter = src->m_compiledInstanceFilter;
   m_instanceName = src->m_instanceName;
   m_accessList = src->m_accessList;
   m_instanceGracePeriodStart = src->m_instanceGracePeriodStart;
   m_instanceRetentionTime = src->m_instanceRetentionTime;
   m_startTime = src->m_startTime;
   m_thresholdDisableEndTime = src->m_thresholdDisableEndTime;
   m_relatedObject = src->m_relatedObject;
   // Polling progress, error state and the busy mark go along only with a shadow copy. A plain
   // copy keeps the initial values and starts as an item not yet polled.
   if (shadowCopy)
   {
      m_busy = src->m_busy;
      m_lastValueTimestamp = src->m_lastValueTimestamp;
      m_lastPollTime = src->m_lastPollTime;
      m_pollingDeferredUntil = src->m_pollingDeferredUntil;
      m_lastCheck = src->m_lastCheck;
      m_errorCount = src->m_errorCount;
      m_lastCollectionError = src->m_lastCollectionError;
   }
}

DCObject::~DCObject() = default;

bool DCObject::isCacheLoaded()
{
   return true;
}

void DCObject::clearRelatedObjectData() {}

// Callers test this value before they cast to DCItem or DCTable. The generic type matches neither,
// so such an item is passed over there.
int DCObject::getType() const
{
   return DCO_TYPE_GENERIC;
}

// There are no thresholds at this level, so nothing can fail to load.
bool DCObject::loadThresholdsFromDB(db_handle_t *, db_statement_t **)
{
   return true;
}

void DCObject::processNewError(DataCollectionError, Timestamp) {}

// Nothing is deleted at this level, and false tells the caller so; the same goes for deleteEntry.
bool DCObject::deleteAllData()
{
   return false;
}

bool DCObject::deleteEntry(Timestamp)
{
   return false;
}

int DCObject::getThresholdSeverity() const
{
   return 0;
}

// Both ids change under one lock, so that code holding it never sees the template of one item with
// the item id of another.
void DCObject::setTemplateId(uint32_t templateId, uint32_t templateItemId)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_templateId = templateId;
   m_templateItemId = templateItemId;
   noteLookupChange();
}

// Takes ownership of the list, so the caller must not free it afterwards; null removes the
// schedules.
void DCObject::setSchedules(StringList *schedules)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_schedules.reset(schedules);
}

// An empty list opens the item to every user, as hasAccess reads it.
void DCObject::setAccessList(const IntegerArray<uint32_t> &accessList)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_accessList = accessList;
}

String DCObject::getOwnerName() const
{
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   return (owner != nullptr) ? String(owner->getName()) : String(L"(null)");
}

// The limits are inclusive and tested in rising order: 7 gives BELOW_7, 8 gives BELOW_30, 180
// gives BELOW_180 and 181 gives OTHER. 0 stands for the default class.
DCObjectStorageClass DCObject::storageClassFromRetentionTime(int retentionTime)
{
   if (retentionTime == 0)
      return DCObjectStorageClass::DEFAULT;
   if (retentionTime <= 7)
      return DCObjectStorageClass::BELOW_7;
   if (retentionTime <= 30)
      return DCObjectStorageClass::BELOW_30;
   if (retentionTime <= 90)
      return DCObjectStorageClass::BELOW_90;
   if (retentionTime <= 180)
      return DCObjectStorageClass::BELOW_180;
   return DCObjectStorageClass::OTHER;
}

const wchar_t *DCObject::getStorageClassName(DCObjectStorageClass storageClass)
{
   return StorageClassName(static_cast<int>(storageClass));
}

DCObjectStorageClass DCObject::getStorageClass() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return storageClassLocked();
}

// The caller holds m_mutex. The number of days counts only for custom retention: 20 days give
// BELOW_30 then, but DEFAULT with any other retention type.
DCObjectStorageClass DCObject::storageClassLocked() const
{
   return (m_retentionType == DCI_RETENTION_CUSTOM) ? storageClassFromRetentionTime(m_retentionTime) : DCObjectStorageClass::DEFAULT;
}

// The caller reads oldClass before it changes the retention. Only a real change of class is
// queued: from 30 to 20 days both are BELOW_30 and nothing happens, while from 30 to 60 days the
// item moves to BELOW_90. Discovery prototypes are left out.
void DCObject::queueStorageClassMigration(DCObjectStorageClass oldClass, bool needTargetOwner) const
{
   if ((g_dbSyntax != DB_SYNTAX_TSDB) || !(g_flags & AF_SINGLE_TABLE_PERF_DATA) || (m_instanceDiscoveryMethod != IDM_NONE))
      return;
   if (needTargetOwner)
   {
      // An owner that is gone counts as no target, so nothing is queued for it.
      std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
      if ((owner == nullptr) || !owner->isDataCollectionTarget())
         return;
   }
   DCObjectStorageClass newClass = getStorageClass();
   // The letter tells the migration whether it deals with a table item or any other kind.
   if (newClass != oldClass)
      QueueStorageClassMigration(m_id, (getType() == DCO_TYPE_TABLE) ? L'T' : L'I', oldClass, newClass);
}
