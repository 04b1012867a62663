// A rule in a client message: what the policy sends to clients and reads
// back from an edit.
#include "ovcore-events-rule.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovcp.h>

// Moves a rule between its fields and an OVCP message: the constructor reads one and fillMessage
// writes one. Both sides must agree on field IDs, widths and the spacing of repeated groups, so a
// change to one needs the same change in the other. They are not exact mirrors, though: the rule's
// number, its errors and the name and GUID of its last editor are sent but not read back, while
// the modified mark and the short action list are only read.
static SharedString MessageText(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   SharedString value(text);
   MemFree(text);
   return value;
}

// Absent fields read as null.
static SharedString OptionalText(const OVCPMessage &msg, uint32_t fieldId)
{
   return msg.isFieldExist(fieldId) ? MessageText(msg, fieldId) : SharedString();
}

static std::vector<uint32_t> IdList(const OVCPMessage &msg, uint32_t fieldId)
{
   IntegerArray<uint32_t> values = ReadInt32Array(msg, fieldId);
   return std::vector<uint32_t>(values.begin(), values.end());
}

// Counterpart of OptionalText: a null text is left out of the message and so reads back as null,
// while an empty text that is not null is still sent.
static void SetOptional(OVCPMessage *msg, uint32_t fieldId, const SharedString &text)
{
   if (!text.isNull())
      msg->setField(fieldId, text.cstr());
}

static void SetIdList(OVCPMessage *msg, uint32_t fieldId, const std::vector<uint32_t> &ids)
{
   msg->setFieldFromInt32Array(fieldId, ids.size(), ids.data());
}

// The chain's name is not taken from the message, so the caller supplies it. initDefaults has to
// run before the reads, or it could overwrite what they stored.
EPRule::EPRule(const OVCPMessage &msg, const wchar_t *chainName)
{
   initDefaults(0);
   m_chainName = chainName;
   m_flags = msg.getFieldAsUInt32(VID_FLAGS);
   m_chainId = msg.getFieldAsUInt32(VID_EPP_CHAIN_ID);
   // The count is read first, then one field per call: three calls occupy VID_CHAIN_CALL_LIST_BASE
   // + 0 to + 2.
   uint32_t callCount = ReadListCount(msg, VID_NUM_CHAIN_CALLS);
   for (uint32_t i = 0; i < callCount; i++)
      addChainCall(msg.getFieldAsUInt32(VID_CHAIN_CALL_LIST_BASE + i));
   m_guid = msg.getFieldAsGUID(VID_GUID);
   m_version = msg.getFieldAsUInt32(VID_RULE_VERSION);
   m_modified = msg.getFieldAsBoolean(VID_RULE_MODIFIED);
   m_modificationTime = msg.getFieldAsTime(VID_MODIFICATION_TIME);
   m_alarmSeverity = msg.getFieldAsInt16(VID_ALARM_SEVERITY);
   m_alarmKey = OptionalText(msg, VID_ALARM_KEY);
   m_alarmMessage = OptionalText(msg, VID_ALARM_MESSAGE);
   m_alarmImpact = OptionalText(msg, VID_IMPACT);
   m_alarmTimeout = msg.getFieldAsUInt32(VID_ALARM_TIMEOUT);
   m_alarmTimeoutEvent = msg.getFieldAsUInt32(VID_ALARM_TIMEOUT_EVENT);
   m_alarmCategories = IdList(msg, VID_ALARM_CATEGORIES);
   m_rcaScriptName = OptionalText(msg, VID_RCA_SCRIPT_NAME);
   m_alarmCategoryScript = OptionalText(msg, VID_ALARM_CATEGORY_SCRIPT);
   msg.getFieldAsString(VID_DOWNTIME_TAG, m_downtimeTag, MAX_DOWNTIME_TAG_LENGTH);
   m_comments = MessageText(msg, VID_COMMENTS);
   m_aiAgentInstructions = MessageText(msg, VID_AI_AGENT_INSTRUCTIONS);
   readMessageActions(msg);
   if (msg.isFieldExist(VID_TIMER_CANCELLATIONS))
      m_timerCancellations = msg.getFieldAsStringList(VID_TIMER_CANCELLATIONS);
   // Goes through setEvents instead of assigning m_events, because matching works on m_codeCount
   // and the two code arrays, which have to agree with the list.
   setEvents(IdList(msg, VID_RULE_EVENTS));
   m_sources = IdList(msg, VID_RULE_SOURCES);
   m_sourceExclusions = IdList(msg, VID_RULE_SOURCE_EXCLUSIONS);
   uint32_t frameCount = ReadListCount(msg, VID_NUM_TIME_FRAMES);
   // Each frame takes two fields, the time and then the date, so frame 1 is at VID_LIST_BASE_7 + 2
   // and + 3. The date is read as 64 bits because its weekday and month bits lie above bit 31.
   for (uint32_t i = 0, fieldId = VID_LIST_BASE_7; i < frameCount; i++, fieldId += 2)
      addTimeFrame(msg.getFieldAsUInt32(fieldId), msg.getFieldAsUInt64(fieldId + 1));
   m_filterScriptSource = MessageText(msg, VID_SCRIPT);
   m_actionScriptSource = MessageText(msg, VID_ACTION_SCRIPT);
   // Each of the four collections has its own base and count field, which must be paired in the
   // same way in fillMessage.
   m_pstorageSetActions.addAllFromMessage(msg, VID_LIST_BASE, VID_NUM_SET_PSTORAGE);
   m_pstorageDeleteActions.addAllFromMessage(msg, VID_LIST_BASE_2, VID_NUM_DELETE_PSTORAGE);
   m_customAttributeSetActions.addAllFromMessage(msg, VID_LIST_BASE_3, VID_NUM_SET_CUSTOM_ATTRIBUTES);
   m_customAttributeDeleteActions.addAllFromMessage(msg, VID_LIST_BASE_4, VID_NUM_DELETE_CUSTOM_ATTRIBUTES);
   m_incidentDelay = msg.getFieldAsUInt32(VID_INCIDENT_DELAY);
   m_incidentTitle = MessageText(msg, VID_INCIDENT_TITLE);
   m_incidentDescription = MessageText(msg, VID_INCIDENT_DESCRIPTION);
   m_incidentAIAnalysisDepth = msg.getFieldAsInt32(VID_INCIDENT_AI_DEPTH);
   m_incidentAIPrompt = MessageText(msg, VID_INCIDENT_AI_PROMPT);
   // Has to follow the reads of both script sources, since there would be no text to compile
   // before them.
   compileScripts(true);
}

// The plain list of action IDs, when a client sends one, stands for active
// entries without delays or keys and replaces the detailed entries.
void EPRule::readMessageActions(const OVCPMessage &msg)
{
   if (msg.isFieldExist(VID_RULE_ACTIONS))
   {
      for (uint32_t id : IdList(msg, VID_RULE_ACTIONS))
      {
         ActionExecutionConfiguration action;
         action.actionId = id;
         m_actions.push_back(action);
      }
      // Leaves before the detailed entries are read, so they are not appended as well. A short
      // list that is present but empty therefore gives a rule without actions.
      return;
   }
   uint32_t count = ReadListCount(msg, VID_NUM_ACTIONS);
   // Entries are 10 fields apart but use only offsets 0 to 5, so the second action occupies
   // VID_LIST_BASE_5 + 10 to + 15. fillMessage must keep the same step.
   for (uint32_t i = 0, base = VID_LIST_BASE_5; i < count; i++, base += 10)
   {
      ActionExecutionConfiguration action;
      action.actionId = msg.getFieldAsUInt32(base);
      action.timerDelay = OptionalText(msg, base + 1);
      action.timerKey = OptionalText(msg, base + 2);
      action.blockingTimerKey = OptionalText(msg, base + 3);
      action.snoozeTime = OptionalText(msg, base + 4);
      action.active = msg.getFieldAsBoolean(base + 5);
      m_actions.push_back(action);
   }
}

void EPRule::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_FLAGS, m_flags);
   // Despite the field's name this is the rule's number, counted from 0. The GUID itself travels
   // in VID_GUID.
   msg->setField(VID_RULE_GUID, m_id);
   msg->setField(VID_EPP_CHAIN_ID, m_chainId);
   msg->setField(VID_NUM_CHAIN_CALLS, static_cast<uint32_t>(m_chainCalls.size()));
   for (size_t i = 0; i < m_chainCalls.size(); i++)
      msg->setField(VID_CHAIN_CALL_LIST_BASE + static_cast<uint32_t>(i), m_chainCalls[i]->targetChainId);
   msg->setField(VID_GUID, m_guid);
   msg->setField(VID_RULE_ERRORS, getErrors());
   msg->setField(VID_RULE_VERSION, m_version);
   msg->setField(VID_MODIFIED_BY_GUID, m_modifiedByGuid);
   msg->setField(VID_MODIFIED_BY_NAME, m_modifiedByName);
   msg->setField(VID_MODIFICATION_TIME, static_cast<uint32_t>(m_modificationTime));
   msg->setField(VID_ALARM_SEVERITY, static_cast<int16_t>(m_alarmSeverity));
   SetOptional(msg, VID_ALARM_KEY, m_alarmKey);
   SetOptional(msg, VID_ALARM_MESSAGE, m_alarmMessage);
   SetOptional(msg, VID_IMPACT, m_alarmImpact);
   msg->setField(VID_ALARM_TIMEOUT, m_alarmTimeout);
   msg->setField(VID_ALARM_TIMEOUT_EVENT, m_alarmTimeoutEvent);
   SetIdList(msg, VID_ALARM_CATEGORIES, m_alarmCategories);
   SetOptional(msg, VID_RCA_SCRIPT_NAME, m_rcaScriptName);
   SetOptional(msg, VID_ALARM_CATEGORY_SCRIPT, m_alarmCategoryScript);
   msg->setField(VID_DOWNTIME_TAG, m_downtimeTag);
   msg->setField(VID_COMMENTS, m_comments.cstr());
   msg->setField(VID_AI_AGENT_INSTRUCTIONS, m_aiAgentInstructions.cstr());
   // Actions are sent only in the detailed form, even if they arrived as a plain list of IDs. The
   // count must equal the number of groups written below, as readMessageActions relies on it.
   msg->setField(VID_NUM_ACTIONS, static_cast<uint32_t>(m_actions.size()));
   uint32_t base = VID_LIST_BASE_5;
   for (const ActionExecutionConfiguration &action : m_actions)
   {
      msg->setField(base, action.actionId);
      SetOptional(msg, base + 1, action.timerDelay);
      SetOptional(msg, base + 2, action.timerKey);
      SetOptional(msg, base + 3, action.blockingTimerKey);
      SetOptional(msg, base + 4, action.snoozeTime);
      msg->setField(base + 5, static_cast<uint16_t>(action.active ? 1 : 0));
      // Advances by the full step even when optional texts were left out, so a missing timer key
      // does not shift the fields of the next action.
      base += 10;
   }
   msg->setField(VID_TIMER_CANCELLATIONS, m_timerCancellations);
   // Sends the rule's own list, not the arrays kept for matching.
   SetIdList(msg, VID_RULE_EVENTS, m_events);
   SetIdList(msg, VID_RULE_SOURCES, m_sources);
   SetIdList(msg, VID_RULE_SOURCE_EXCLUSIONS, m_sourceExclusions);
   msg->setField(VID_NUM_TIME_FRAMES, static_cast<uint32_t>(m_timeFrames.size()));
   uint32_t frameField = VID_LIST_BASE_7;
   for (const TimeFrame &frame : m_timeFrames)
   {
      // Time goes before date, in the order the constructor reads them. With two frames the four
      // values fill VID_LIST_BASE_7 to VID_LIST_BASE_7 + 3.
      msg->setField(frameField++, frame.timeFilter);
      msg->setField(frameField++, frame.dateFilter);
   }
   // Only the source texts travel; the receiving constructor compiles them again.
   msg->setField(VID_SCRIPT, m_filterScriptSource.cstr());
   msg->setField(VID_ACTION_SCRIPT, m_actionScriptSource.cstr());
   m_pstorageSetActions.fillMessage(msg, VID_LIST_BASE, VID_NUM_SET_PSTORAGE);
   m_pstorageDeleteActions.fillMessage(msg, VID_LIST_BASE_2, VID_NUM_DELETE_PSTORAGE);
   m_customAttributeSetActions.fillMessage(msg, VID_LIST_BASE_3, VID_NUM_SET_CUSTOM_ATTRIBUTES);
   m_customAttributeDeleteActions.fillMessage(msg, VID_LIST_BASE_4, VID_NUM_DELETE_CUSTOM_ATTRIBUTES);
   msg->setField(VID_INCIDENT_DELAY, m_incidentDelay);
   msg->setField(VID_INCIDENT_TITLE, m_incidentTitle.cstr());
   msg->setField(VID_INCIDENT_DESCRIPTION, m_incidentDescription.cstr());
   msg->setField(VID_INCIDENT_AI_DEPTH, m_incidentAIAnalysisDepth);
   msg->setField(VID_INCIDENT_AI_PROMPT, m_incidentAIPrompt.cstr());
}
