// The descriptor of a data collection item: an immutable snapshot of its
// identity and state that scripts, events and macro expansion see without
// holding the item's lock or keeping the live item. Also the value
// formatting with unit options of DCI value macros.
//
// Thread-safety: a descriptor never changes after creation and may be
// shared between threads freely; building one from an item needs the
// item's mutex.
#pragma once

#include <ovsharedstring.h>
#include <ovstring.h>
#include <ovstrlist.h>

#include <cstdint>
#include <ctime>

class DCObject;
class OVCPMessage;

class DCObjectInfo
{
   friend class DCObject;
   friend class DCItem;
   friend class DCTable;

 public:
   static constexpr size_t NAME_SIZE = 1024;
   static constexpr size_t DESCRIPTION_SIZE = 256;
   static constexpr size_t TAG_SIZE = 64;
   static constexpr size_t INSTANCE_NAME_SIZE = 256;

   // For a transformation test of the item a client edits; storedItem is
   // the saved item, or null for one not saved yet.
   DCObjectInfo(const OVCPMessage &request, const DCObject *storedItem);

   uint32_t getId() const { return m_id; }
   uint32_t getOwnerId() const { return m_ownerId; }
   uint32_t getTemplateId() const { return m_templateId; }
   uint32_t getTemplateItemId() const { return m_templateItemId; }
   uint32_t getFlags() const { return m_flags; }
   int getType() const { return m_type; }
   const wchar_t *getName() const { return m_name; }
   const wchar_t *getDescription() const { return m_description; }
   const wchar_t *getSystemTag() const { return m_systemTag; }
   const wchar_t *getUserTag() const { return m_userTag; }
   const wchar_t *getInstanceName() const { return m_instanceName; }
   const String &getInstanceData() const { return m_instanceData; }
   const String &getComments() const { return m_comments; }
   // Null for items without a unit.
   const SharedString &getUnitName() const { return m_unitName; }
   int32_t getMultiplier() const { return m_multiplier; }
   uint32_t getMappingTableId() const { return m_mappingTableId; }
   // -1 for items that are not single-value items.
   int getDataType() const { return m_dataType; }
   int getTransformedDataType() const { return m_transformedDataType; }
   int getOrigin() const { return m_origin; }
   int getStatus() const { return m_status; }
   uint32_t getErrorCount() const { return m_errorCount; }
   int32_t getPollingInterval() const { return m_pollingInterval; }
   int getPollingScheduleType() const { return m_pollingScheduleType; }
   const StringList &getPollingSchedules() const { return m_pollingSchedules; }
   int64_t getLastPollTime() const { return m_lastPollTime; }
   int64_t getLastCollectionTime() const { return m_lastCollectionTime; }
   bool hasActiveThreshold() const { return m_hasActiveThreshold; }
   int getActiveThresholdSeverity() const { return m_activeThresholdSeverity; }
   uint32_t getRelatedObject() const { return m_relatedObject; }
   time_t getThresholdDisableEndTime() const { return m_thresholdDisableEndTime; }

 private:
   DCObjectInfo() = default;

   uint32_t m_id = 0;
   uint32_t m_ownerId = 0;
   uint32_t m_templateId = 0;
   uint32_t m_templateItemId = 0;
   uint32_t m_flags = 0;
   int32_t m_type = 0;
   wchar_t m_name[NAME_SIZE] = L"";
   wchar_t m_description[DESCRIPTION_SIZE] = L"";
   wchar_t m_systemTag[TAG_SIZE] = L"";
   wchar_t m_userTag[TAG_SIZE] = L"";
   wchar_t m_instanceName[INSTANCE_NAME_SIZE] = L"";
   String m_instanceData;
   String m_comments;
   SharedString m_unitName;
   int32_t m_multiplier = 0;
   uint32_t m_mappingTableId = 0;
   int16_t m_dataType = -1;
   int16_t m_transformedDataType = -1;
   int32_t m_origin = 0;
   int32_t m_status = 0;
   uint32_t m_errorCount = 0;
   int32_t m_pollingInterval = 0;
   int16_t m_pollingScheduleType = 0;
   StringList m_pollingSchedules;
   int64_t m_lastPollTime = 0;
   int64_t m_lastCollectionTime = 0;
   bool m_hasActiveThreshold = false;
   int32_t m_activeThresholdSeverity = 0;
   uint32_t m_relatedObject = 0;
   time_t m_thresholdDisableEndTime = 0;
};

// The value unchanged without options; with "u"/"units" and "m"/"multipliers"
// (whole entries, letter case ignored) as FormatDCIValue formats it.
String FormatDCIValueWithOptions(const DCObjectInfo &dci, const wchar_t *value, const StringList *options);
