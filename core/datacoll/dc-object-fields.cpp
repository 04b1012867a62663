// Plain reads and writes of the item's fields, each under the item's mutex;
// reads return copies.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"

#include <ovstrlist.h>

#include <algorithm>

// Gives other code access to single fields of an item while polling, import and configuration
// changes may run in parallel. Each accessor holds the mutex for its one field only, so two calls
// in a row may see two different states of the item; code that needs several fields to match has
// to hold the mutex across them, which the recursive mutex allows. Setters store what they get
// without checking it. Those for name, origin, instance discovery method and discovery data also
// tell the owner through noteLookupChange().
uuid DCObject::getGuid() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_guid;
}

// An item not yet added to its owner has no lookups to tell: adding it
// counts as a change.
void DCObject::noteLookupChange() const
{
   // The item holds its owner weakly. The lock gives null when there is no owner or it is already
   // gone, and then nobody has to be told.
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   // The setters call this with the item's mutex held, so a lock taken inside noteItemChange()
   // comes after the item's. Code that holds such a lock must not wait for an item.
   if (owner != nullptr)
      owner->noteItemChange();
}

SharedString DCObject::getName() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Returned by value, so the caller's string stays valid when setName() replaces the field after
   // the lock is released.
   return m_name;
}

SharedString DCObject::getDescription() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_description;
}

SharedString DCObject::getSystemTag() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_systemTag;
}

SharedString DCObject::getUserTag() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_userTag;
}

SharedString DCObject::getInstanceName() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_instanceName;
}

SharedString DCObject::getInstanceDiscoveryData() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_instanceDiscoveryData;
}

SharedString DCObject::getComments() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_comments;
}

SharedString DCObject::getSnmpContext() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_snmpContext;
}

SharedString DCObject::getSnmpAgentName() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_snmpAgentName;
}

SharedString DCObject::getPerfTabSettings() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_perfTabSettings;
}

SharedString DCObject::getTransformationScriptSource() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_transformationScriptSource;
}

SharedString DCObject::getInstanceFilterSource() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_instanceFilterSource;
}

String DCObject::getPollingIntervalSrc() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The interval as text, the form a definition gives it in. The number is a separate field, read
   // by getPollingInterval(); code that changes the text has to call updateTimeIntervalsInternal()
   // afterwards, as the import does.
   return m_pollingIntervalSrc;
}

String DCObject::getRetentionTimeSrc() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_retentionTimeSrc;
}

int DCObject::getOrigin() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_origin;
}

int DCObject::getPollingScheduleType() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_pollingScheduleType;
}

int DCObject::getRetentionType() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_retentionType;
}

uint32_t DCObject::getStateFlags() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_stateFlags;
}

uint32_t DCObject::getTemplateId() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_templateId;
}

uint32_t DCObject::getTemplateItemId() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_templateItemId;
}

uint32_t DCObject::getResourceId() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_resourceId;
}

uint32_t DCObject::getSourceNode() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_sourceNode;
}

uint16_t DCObject::getSnmpPort() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_snmpPort;
}

int32_t DCObject::getSnmpVersion() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_snmpVersion;
}

int DCObject::getInstanceDiscoveryMethod() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_instanceDiscoveryMethod;
}

int32_t DCObject::getInstanceRetentionTime() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_instanceRetentionTime;
}

time_t DCObject::getInstanceGracePeriodStart() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_instanceGracePeriodStart;
}

uint32_t DCObject::getRelatedObject() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_relatedObject;
}

time_t DCObject::getStartTime() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_startTime;
}

time_t DCObject::getThresholdDisableEndTime() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_thresholdDisableEndTime;
}

int64_t DCObject::getLastValueTimestamp() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_lastValueTimestamp;
}

int64_t DCObject::getLastPollTime() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_lastPollTime;
}

time_t DCObject::getPollingDeferredUntil() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_pollingDeferredUntil;
}

time_t DCObject::getLastCheck() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_lastCheck;
}

uint32_t DCObject::getErrorCount() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_errorCount;
}

int DCObject::getLastCollectionError() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_lastCollectionError;
}

int64_t DCObject::getLastScriptErrorReport() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_lastScriptErrorReport;
}

bool DCObject::isBusy() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_busy;
}

bool DCObject::isScheduledForDeletion() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_scheduledForDeletion;
}

int32_t DCObject::getPollingInterval() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The number kept beside the text of getPollingIntervalSrc(). It does not tell whether the
   // interval is a default or a custom one; that is what getPollingScheduleType() is for.
   return m_pollingInterval;
}

int32_t DCObject::getRetentionTime() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_retentionTime;
}

IntegerArray<uint32_t> DCObject::getAccessList() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The whole array is copied under the lock, so the caller can walk it without holding the
   // mutex. Changes to the copy do not reach the item.
   return m_accessList;
}

std::shared_ptr<OVSL_Program> DCObject::getCompiledTransformationScript() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The shared pointer keeps the program alive for a caller that is still running it when a new
   // script replaces the field. It is null while the item has no compiled script.
   return m_compiledTransformationScript;
}

StringList DCObject::getSchedules() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // m_schedules is null when the item has no schedules, and callers get an empty list instead.
   // The strings are copied while the lock is held, since an import may delete the list.
   return (m_schedules != nullptr) ? StringList(*m_schedules) : StringList();
}

void DCObject::setBusyFlag()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Sets the mark without looking at its old value. A caller that asks isBusy() first does so
   // under a separate lock, so the two calls together do not claim the item atomically.
   m_busy = true;
}

void DCObject::setLastPollTime(int64_t ms)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Overwrites the time in either direction, so it can also move it back; raiseLastPollTime() is
   // the one that cannot.
   m_lastPollTime = ms;
}

void DCObject::raiseLastPollTime(int64_t ms)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Comparison and store share one lock, so of two threads the later time wins whatever their
   // order. With 5000 stored, 3000 changes nothing and 7000 becomes the new value.
   m_lastPollTime = std::max(m_lastPollTime, ms);
}

void DCObject::setPollingDeferredUntil(time_t t)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_pollingDeferredUntil = t;
}

void DCObject::setLastCheck(time_t t)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_lastCheck = t;
}

void DCObject::setStartTime(time_t t)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_startTime = t;
}

void DCObject::setThresholdDisableEndTime(time_t t)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_thresholdDisableEndTime = t;
}

void DCObject::setResourceId(uint32_t resourceId)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_resourceId = resourceId;
}

void DCObject::setSourceNode(uint32_t nodeId)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_sourceNode = nodeId;
}

void DCObject::setSnmpAgentName(const wchar_t *name)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_snmpAgentName = name;
}

void DCObject::setFlags(uint32_t flags)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Replaces the whole set of bits. To change one bit, start from the current flags, or others
   // such as ALL_THRESHOLDS, which the item's descriptor depends on, are lost.
   m_flags = flags;
}

void DCObject::setOrigin(int origin)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The field is one byte wide, so an origin must fit into 0 to 255.
   m_origin = static_cast<uint8_t>(origin);
   // Told after the store, so that an owner that reads the item in response finds the new origin.
   noteLookupChange();
}

void DCObject::setInstanceDiscoveryMethod(int method)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_instanceDiscoveryMethod = static_cast<uint16_t>(method);
   noteLookupChange();
}

void DCObject::setInstanceDiscoveryData(const wchar_t *data)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // What the text means depends on the discovery method: with IDM_SCRIPT it names a script,
   // optionally followed by a parameter list. When both change, there is a moment between the two
   // setters when they do not match.
   m_instanceDiscoveryData = data;
   noteLookupChange();
}

void DCObject::setInstanceName(const wchar_t *name)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_instanceName = name;
}

void DCObject::setName(const wchar_t *name)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // For an item of script origin the name is also the reference to the script that delivers its
   // value, so renaming it changes what is collected.
   m_name = name;
   noteLookupChange();
}

void DCObject::setDescription(const wchar_t *description)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_description = description;
}

void DCObject::setUserTag(const wchar_t *tag)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_userTag = tag;
}

void DCObject::setSystemTag(const wchar_t *tag)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_systemTag = tag;
}

void DCObject::setRelatedObject(uint32_t objectId)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_relatedObject = objectId;
}

void DCObject::setInstanceGracePeriodStart(time_t t)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_instanceGracePeriodStart = t;
}
