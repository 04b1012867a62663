// The fields every item kind has in the client's item message. The item
// kinds add their own fields after these.
#include "ovcore-datacoll-item.h"

#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovstrlist.h>

#include <algorithm>

namespace
{
// Copies an item's settings between the object and an OVCP message, in both directions and under
// the item's mutex. The outgoing half sends the configured texts plus identity and state that the
// incoming half never reads back. The incoming half replaces the settings in an order that
// matters: a type is read before the text it governs, and the storage class is noted before the
// retention changes. Setters then recompile the scripts, and the effective intervals are worked
// out from the new texts.
constexpr size_t TAG_LIMIT = 64;
constexpr size_t TIME_TEXT_LIMIT = 256;
} // namespace

// The item's id, type, template ids and state flags go out here but have no counterpart in
// updateFromMessage, so an edited message cannot change them.
void DCObject::createMessage(OVCPMessage *msg)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   msg->setField(VID_DCI_ID, m_id);
   msg->setField(VID_DCOBJECT_TYPE, static_cast<int16_t>(getType()));
   msg->setField(VID_TEMPLATE_ID, m_templateId);
   msg->setField(VID_TEMPLATE_ITEM_ID, m_templateItemId);
   msg->setField(VID_NAME, m_name.cstr());
   msg->setField(VID_DESCRIPTION, m_description.cstr());
   msg->setField(VID_TRANSFORMATION_SCRIPT, m_transformationScriptSource.cstr());
   msg->setField(VID_FLAGS, m_flags);
   msg->setField(VID_DCI_STATE_FLAGS, m_stateFlags);
   msg->setField(VID_SYSTEM_TAG, m_systemTag.cstr());
   msg->setField(VID_USER_TAG, m_userTag.cstr());
   msg->setField(VID_POLLING_SCHEDULE_TYPE, static_cast<int16_t>(m_pollingScheduleType));
   // The text as configured goes out, not the seconds computed from it, so a macro in it survives
   // being edited and sent back.
   msg->setField(VID_POLLING_INTERVAL, m_pollingIntervalSrc);
   msg->setField(VID_RETENTION_TYPE, static_cast<int16_t>(m_retentionType));
   msg->setField(VID_RETENTION_TIME, m_retentionTimeSrc);
   msg->setField(VID_DCI_SOURCE_TYPE, static_cast<int16_t>(m_origin));
   msg->setField(VID_DCI_STATUS, static_cast<int16_t>(m_status));
   msg->setField(VID_RESOURCE_ID, m_resourceId);
   msg->setField(VID_AGENT_PROXY, m_sourceNode);
   msg->setField(VID_SNMP_PORT, m_snmpPort);
   msg->setField(VID_SNMP_VERSION, static_cast<int16_t>(m_snmpVersion));
   msg->setField(VID_SNMP_CONTEXT, m_snmpContext.cstr());
   msg->setField(VID_SNMP_AGENT_NAME, m_snmpAgentName.cstr());
   msg->setField(VID_COMMENTS, m_comments.cstr());
   msg->setField(VID_PERFTAB_SETTINGS, m_perfTabSettings.cstr());
   // No list and an empty list look the same to the client: a count of 0 and no schedule fields.
   int scheduleCount = (m_schedules != nullptr) ? m_schedules->size() : 0;
   msg->setField(VID_NUM_SCHEDULES, static_cast<uint32_t>(scheduleCount));
   // Schedule i sits at the base id plus i, so three schedules fill base, base + 1 and base + 2.
   // ReadSchedules relies on the same layout.
   for (int i = 0; i < scheduleCount; i++)
      msg->setField(VID_DCI_SCHEDULE_BASE + static_cast<uint32_t>(i), m_schedules->get(i));
   msg->setField(VID_INSTD_METHOD, static_cast<int16_t>(m_instanceDiscoveryMethod));
   msg->setField(VID_INSTD_DATA, m_instanceDiscoveryData.cstr());
   msg->setField(VID_INSTD_FILTER, m_instanceFilterSource.cstr());
   msg->setField(VID_INSTANCE, m_instanceName.cstr());
   msg->setFieldFromInt32Array(VID_COLUMNS, m_accessList.size(), m_accessList.getBuffer());
   msg->setField(VID_INSTANCE_RETENTION, m_instanceRetentionTime);
   msg->setFieldFromTime(VID_THRESHOLDS_DISABLE_END_TIME, m_thresholdDisableEndTime);
   msg->setField(VID_RELATED_OBJECT, m_relatedObject);
}

// Only the custom type (code 1 for both) keeps its text.
static String ReadTimeText(const OVCPMessage &msg, int type, uint32_t fieldId)
{
   // A message with type "default" and the text "300" yields an empty string here.
   // updateTimeIntervalsInternal turns that into 0, and the effective getters answer with the
   // default.
   return (type == DCI_SCHEDULE_CUSTOM) ? ReadSharedString(msg, fieldId, TIME_TEXT_LIMIT).str() : String();
}

// The caller owns the returned list. Null stands for a count of zero or less; a positive count
// gives a list, which is empty if no schedule text was found.
static StringList *ReadSchedules(const OVCPMessage &msg)
{
   int32_t count = msg.getFieldAsInt32(VID_NUM_SCHEDULES);
   if (count < 1)
      return nullptr;
   // No message holds more schedules than fields: a count beyond that
   // would only walk absent fields.
   count = std::min(count, static_cast<int32_t>(msg.getFieldCount()));
   auto schedules = new StringList();
   for (int32_t i = 0; i < count; i++)
   {
      // A null text is skipped and the later ones move up, so the list can be shorter than the
      // count.
      SharedString schedule = ReadSharedString(msg, VID_DCI_SCHEDULE_BASE + static_cast<uint32_t>(i));
      if (!schedule.isNull())
         schedules->add(schedule.cstr());
   }
   return schedules;
}

// Treats the message as the complete configuration: apart from the SNMP version, no field is
// checked for presence, so a field left out does not keep the member's old value.
void DCObject::updateFromMessage(const OVCPMessage &msg)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Must be taken before the retention settings below are overwritten, because the migration
   // needs the class the item had until now.
   DCObjectStorageClass oldStorageClass = getStorageClass();
   m_name = ReadSharedString(msg, VID_NAME, NAME_LIMIT);
   noteLookupChange();
   m_description = ReadSharedString(msg, VID_DESCRIPTION, DESCRIPTION_LIMIT);
   m_systemTag = ReadSharedString(msg, VID_SYSTEM_TAG, TAG_LIMIT);
   m_userTag = ReadSharedString(msg, VID_USER_TAG, TAG_LIMIT);
   m_flags = msg.getFieldAsUInt32(VID_FLAGS);
   m_origin = static_cast<uint8_t>(msg.getFieldAsInt16(VID_DCI_SOURCE_TYPE));
   setStatus(msg.getFieldAsInt16(VID_DCI_STATUS), true, true);
   m_resourceId = msg.getFieldAsUInt32(VID_RESOURCE_ID);
   m_sourceNode = msg.getFieldAsUInt32(VID_AGENT_PROXY);
   m_snmpPort = msg.getFieldAsUInt16(VID_SNMP_PORT);
   // An absent version has to stay distinct from a real one, hence the explicit "not set" value.
   m_snmpVersion = msg.isFieldExist(VID_SNMP_VERSION) ? msg.getFieldAsInt16(VID_SNMP_VERSION) : SNMP_VERSION_NOT_SET;
   m_snmpContext = ReadSharedString(msg, VID_SNMP_CONTEXT);
   m_snmpAgentName = ReadSharedString(msg, VID_SNMP_AGENT_NAME);
   m_perfTabSettings = ReadSharedString(msg, VID_PERFTAB_SETTINGS);
   m_comments = ReadSharedString(msg, VID_COMMENTS);

   // The type comes first because ReadTimeText uses it to decide whether the text is kept.
   m_pollingScheduleType = static_cast<uint8_t>(msg.getFieldAsInt16(VID_POLLING_SCHEDULE_TYPE));
   m_pollingIntervalSrc = ReadTimeText(msg, m_pollingScheduleType, VID_POLLING_INTERVAL);
   m_retentionType = static_cast<uint8_t>(msg.getFieldAsInt16(VID_RETENTION_TYPE));
   m_retentionTimeSrc = ReadTimeText(msg, m_retentionType, VID_RETENTION_TIME);
   updateTimeIntervalsInternal();
   queueStorageClassMigration(oldStorageClass, true);

   setTransformationScriptInternal(ReadSharedString(msg, VID_TRANSFORMATION_SCRIPT).cstr());
   // The old list is freed and replaced whatever the schedule type is; a message without schedules
   // leaves null.
   m_schedules.reset(ReadSchedules(msg));

   m_instanceDiscoveryMethod = msg.getFieldAsUInt16(VID_INSTD_METHOD);
   m_instanceDiscoveryData = ReadSharedString(msg, VID_INSTD_DATA, INSTANCE_LIMIT);
   setInstanceFilter(ReadSharedString(msg, VID_INSTD_FILTER).cstr());
   m_instanceName = ReadSharedString(msg, VID_INSTANCE, INSTANCE_LIMIT);

   m_accessList = ReadInt32Array(msg, VID_COLUMNS);
   m_instanceRetentionTime = msg.getFieldAsInt32(VID_INSTANCE_RETENTION);
   m_relatedObject = msg.getFieldAsUInt32(VID_RELATED_OBJECT);
   m_thresholdDisableEndTime = msg.getFieldAsTime(VID_THRESHOLDS_DISABLE_END_TIME);
}
