// The descriptor of an item, its script object and its search attributes.
#include "ovcore-datacoll-info.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-script-env-dci.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsl-vm.h>
#include <ovtext.h>

#include <cwchar>

// Copies an item's state into a DCObjectInfo, a snapshot that scripts and value formatting read
// instead of the live item. fillDescriptor does the copying without taking a lock:
// createDescriptor holds m_mutex around it, while createDescriptorInternal leaves locking to its
// caller. A second constructor builds the snapshot from a request message and completes it from a
// stored item when one is given. The attribute lookup at the end reads the item itself.
void DCObject::fillDescriptor(DCObjectInfo *info) const
{
   info->m_id = m_id;
   info->m_ownerId = m_ownerId;
   info->m_templateId = m_templateId;
   info->m_templateItemId = m_templateItemId;
   info->m_flags = m_flags;
   info->m_type = getType();
   wcslcpy(info->m_name, m_name, DCObjectInfo::NAME_SIZE);
   wcslcpy(info->m_description, m_description, DCObjectInfo::DESCRIPTION_SIZE);
   wcslcpy(info->m_systemTag, m_systemTag, DCObjectInfo::TAG_SIZE);
   wcslcpy(info->m_userTag, m_userTag, DCObjectInfo::TAG_SIZE);
   wcslcpy(info->m_instanceName, m_instanceName, DCObjectInfo::INSTANCE_NAME_SIZE);
   info->m_instanceData = m_instanceDiscoveryData.str();
   info->m_comments = m_comments.str();
   info->m_origin = m_origin;
   info->m_status = m_status;
   info->m_errorCount = m_errorCount;
   info->m_pollingInterval = getEffectivePollingInterval();
   info->m_pollingScheduleType = m_pollingScheduleType;
   if (m_schedules != nullptr)
      info->m_pollingSchedules = *m_schedules;
   info->m_lastPollTime = m_lastPollTime;
   info->m_lastCollectionTime = m_lastValueTimestamp;
   info->m_relatedObject = m_relatedObject;
   info->m_thresholdDisableEndTime = m_thresholdDisableEndTime;
}

std::shared_ptr<DCObjectInfo> DCObject::createDescriptorInternal() const
{
   std::shared_ptr<DCObjectInfo> info(new DCObjectInfo());
   fillDescriptor(info.get());
   return info;
}

std::shared_ptr<DCObjectInfo> DCObject::createDescriptor() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return createDescriptorInternal();
}

OVSL_Value *DCObject::createOVSLObject(OVSL_VM *vm) const
{
   return CreateDCIScriptObject(vm, createDescriptor());
}

// Leaves an empty string in the buffer when the message has no such field, so the fixed-size texts
// of a descriptor are terminated in either case.
static void ReadTextField(const OVCPMessage &request, uint32_t fieldId, wchar_t *buffer, size_t size)
{
   if (request.getFieldAsString(fieldId, buffer, size) == nullptr)
      buffer[0] = 0;
}

// The template ids come from the stored item, not from the request, so a request cannot change
// them; without a stored item both are 0.
DCObjectInfo::DCObjectInfo(const OVCPMessage &request, const DCObject *storedItem)
{
   m_id = request.getFieldAsUInt32(VID_DCI_ID);
   m_ownerId = request.getFieldAsUInt32(VID_OBJECT_ID);
   m_templateId = (storedItem != nullptr) ? storedItem->getTemplateId() : 0;
   m_templateItemId = (storedItem != nullptr) ? storedItem->getTemplateItemId() : 0;
   m_flags = request.getFieldAsUInt32(VID_FLAGS);
   m_type = request.getFieldAsInt16(VID_DCOBJECT_TYPE);
   ReadTextField(request, VID_NAME, m_name, NAME_SIZE);
   ReadTextField(request, VID_DESCRIPTION, m_description, DESCRIPTION_SIZE);
   ReadTextField(request, VID_SYSTEM_TAG, m_systemTag, TAG_SIZE);
   ReadTextField(request, VID_USER_TAG, m_userTag, TAG_SIZE);
   ReadTextField(request, VID_INSTANCE, m_instanceName, INSTANCE_NAME_SIZE);
   // One snapshot taken under the item's lock supplies the remaining stored values, so they belong
   // to the same moment.
   std::shared_ptr<DCObjectInfo> stored = (storedItem != nullptr) ? storedItem->createDescriptor() : nullptr;
   // Unit, multiplier and mapping table belong to single-value items. The two data types are read
   // from the request only in this branch, so without a stored item of that type they are not
   // taken over.
   if (stored != nullptr && stored->m_type == DCO_TYPE_ITEM)
   {
      m_unitName = stored->m_unitName;
      m_multiplier = stored->m_multiplier;
      m_mappingTableId = stored->m_mappingTableId;
      m_dataType = request.getFieldAsInt16(VID_DCI_DATA_TYPE);
      m_transformedDataType = request.getFieldAsInt16(VID_TRANSFORMED_DATA_TYPE);
   }
   m_instanceData = ReadSharedString(request, VID_INSTD_DATA).str();
   m_comments = ReadSharedString(request, VID_COMMENTS).str();
   m_origin = request.getFieldAsInt16(VID_DCI_SOURCE_TYPE);
   m_status = request.getFieldAsInt16(VID_DCI_STATUS);
   // Schedule and poll state are not read from the request: the descriptor shows the stored item's
   // interval and times even if the request carries others.
   if (stored != nullptr)
   {
      m_pollingInterval = stored->m_pollingInterval;
      m_pollingScheduleType = stored->m_pollingScheduleType;
      m_pollingSchedules = stored->m_pollingSchedules;
      m_errorCount = stored->m_errorCount;
      m_lastPollTime = stored->m_lastPollTime;
      m_lastCollectionTime = stored->m_lastCollectionTime;
      m_relatedObject = stored->m_relatedObject;
      m_thresholdDisableEndTime = stored->m_thresholdDisableEndTime;
   }
}

SharedString DCObject::getText() const
{
   return getDescription();
}

// Names match in any letter case. An unknown name gives a default-constructed SharedString,
// whereas a known attribute with nothing to show, such as sourceNode without an owner, gives L"".
SharedString DCObject::getAttribute(const wchar_t *name) const
{
   if (!wcscasecmp(name, L"description"))
      return getDescription();
   if (!wcscasecmp(name, L"guid"))
      return getGuid().toString();
   if (!wcscasecmp(name, L"id"))
      return String::toString(m_id);
   if (!wcscasecmp(name, L"name"))
      return getName();
   if (!wcscasecmp(name, L"pollingInterval"))
      return String::toString(getEffectivePollingInterval());
   if (!wcscasecmp(name, L"retentionTime"))
      return String::toString(getEffectiveRetentionTime());
   if (!wcscasecmp(name, L"sourceNode"))
   {
      // The item holds its owner weakly; the local pointer keeps the owner alive while its name is
      // read.
      std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
      return (owner != nullptr) ? SharedString(owner->getName()) : SharedString(L"");
   }
   return SharedString();
}

static bool HasOption(const StringList &options, const wchar_t *shortForm, const wchar_t *longForm)
{
   for (int i = 0; i < options.size(); i++)
   {
      if (!wcscasecmp(options.get(i), shortForm) || !wcscasecmp(options.get(i), longForm))
         return true;
   }
   return false;
}

// Without options the value is returned as it stands. With the single option "U" the units flag is
// true and the multipliers flag false, since the short and long forms match in any letter case.
String FormatDCIValueWithOptions(const DCObjectInfo &dci, const wchar_t *value, const StringList *options)
{
   if (options == nullptr || options->isEmpty())
      return String(value);
   return FormatDCIValue(dci.getUnitName().cstr(), value, HasOption(*options, L"u", L"units"), HasOption(*options, L"m", L"multipliers"),
                         dci.getMultiplier());
}
