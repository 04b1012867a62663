// A threshold in client messages: the element the server sends (with the
// value's macros expanded for the item's list) and the different element a
// client sends back with its changes.
#include "ovcore-datacoll-threshold.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"

#include <ovcp.h>

// The fields of the element a client sends.
enum ThresholdUpdateField
{
   TU_EVENT_CODE = 1,
   TU_REARM_EVENT_CODE = 2,
   TU_FUNCTION = 3,
   TU_OPERATION = 4,
   TU_SAMPLE_COUNT = 5,
   TU_SCRIPT = 6,
   TU_REPEAT_INTERVAL = 7,
   TU_VALUE = 8,
   TU_DISABLED = 9,
   TU_DEACTIVATION_SAMPLE_COUNT = 10,
   TU_REGENERATE_ON_VALUE_CHANGE = 11
};

void Threshold::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   msg->setField(base, m_id);
   msg->setField(base + 1, m_eventCode);
   msg->setField(base + 2, m_rearmEventCode);
   msg->setField(base + 3, static_cast<int16_t>(m_function));
   msg->setField(base + 4, static_cast<int16_t>(m_operation));
   msg->setField(base + 5, m_sampleCount);
   msg->setField(base + 6, m_scriptSource);
   msg->setField(base + 7, m_repeatInterval);
   msg->setField(base + 8, m_value.getString());
   msg->setField(base + 9, static_cast<int16_t>(m_isReached ? 1 : 0));
   msg->setField(base + 10, static_cast<int16_t>(m_currentSeverity));
   msg->setField(base + 11, static_cast<int64_t>(m_lastEventTimestamp));
   msg->setField(base + 12, m_lastEventMessage);
   msg->setField(base + 13, static_cast<int16_t>(m_disabled ? 1 : 0));
   msg->setField(base + 14, m_deactivationSampleCount);
   msg->setField(base + 15, static_cast<int16_t>(m_regenerateOnValueChange ? 1 : 0));
}

// Without an owner to expand them for, the macros go as they stand.
void Threshold::fillMessage(OVCPMessage *msg, uint32_t base, const DCItem *dci) const
{
   fillMessage(msg, base);
   std::shared_ptr<NetObj> owner = dci->getOwner();
   if (!m_expandMacros || owner == nullptr)
      return;
   ItemValue expanded;
   expandValue(owner, dci, expanded);
   msg->setField(base + 8, expanded.getString());
}

bool Threshold::isSampleCountInRange(const OVCPMessage &msg, uint32_t base)
{
   return IsThresholdSampleCountInRange(msg.getFieldAsInt32(base + TU_SAMPLE_COUNT));
}

void Threshold::updateFromMessage(const OVCPMessage &msg, uint32_t base)
{
   m_eventCode = msg.getFieldAsUInt32(base + TU_EVENT_CODE);
   m_rearmEventCode = msg.getFieldAsUInt32(base + TU_REARM_EVENT_CODE);
   m_function = static_cast<uint8_t>(msg.getFieldAsUInt16(base + TU_FUNCTION));
   m_operation = static_cast<uint8_t>(msg.getFieldAsUInt16(base + TU_OPERATION));
   setSampleCount(msg.getFieldAsInt32(base + TU_SAMPLE_COUNT));
   wchar_t *script = msg.getFieldAsString(base + TU_SCRIPT);
   setScript(script);
   MemFree(script);
   m_repeatInterval = msg.getFieldAsInt32(base + TU_REPEAT_INTERVAL);
   wchar_t value[ItemValue::MAX_TEXT_LENGTH + 1];
   msg.getFieldAsString(base + TU_VALUE, value, ItemValue::MAX_TEXT_LENGTH + 1);
   setValue(value);
   m_disabled = msg.getFieldAsBoolean(base + TU_DISABLED);
   setDeactivationSampleCount(msg.getFieldAsInt32(base + TU_DEACTIVATION_SAMPLE_COUNT));
   m_regenerateOnValueChange = msg.getFieldAsBoolean(base + TU_REGENERATE_ON_VALUE_CHANGE);
}
