// The parts of a last-value report that every item kind writes alike: the
// identity and state fields of a last-values record and the members of the
// JSON report around the value. The kinds supply the value, its type and
// the threshold that draws attention.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-error.h"

#include <ovcp.h>
#include <ovjson.h>
#include <ovsrv-dci-types.h>
#include <ovtext.h>

// Writes the parts of a last-value report that do not depend on the item kind, as message fields
// and as JSON members. The two empty functions here add nothing, so an item that keeps them
// reports an empty object. lastValueToJSON opens the object, lets writeLastValue fill it and
// parses the text; writeLastValueMembers supplies the common members for an object that is already
// open. The message form is split in two, leaving a gap of ids between identity and state.
void DCObject::fillLastValueMessage(OVCPMessage *) {}

void DCObject::writeLastValue(JsonTextWriter &) {}

// Written once as text, so that the report and the document cannot differ.
json_t *DCObject::lastValueToJSON()
{
   JsonTextWriter out(1024);
   out.beginObject();
   writeLastValue(out);
   out.endObject();
   // The text is parsed back into a document that the caller owns; json_loadb returns null if the
   // text is not valid JSON.
   return json_loadb(out.written().data(), out.written().size(), 0, nullptr);
}

// Each filter counts only when asked for, and with both set the item needs both flags. The user's
// access is checked in every case that passes them.
bool DCObject::isInSummary(bool objectTooltipOnly, bool overviewOnly, uint32_t userId) const
{
   uint32_t flags = getFlags();
   if (objectTooltipOnly && !(flags & SHOW_ON_OBJECT_TOOLTIP))
      return false;
   if (overviewOnly && !(flags & SHOW_IN_OBJECT_OVERVIEW))
      return false;
   return hasAccess(userId);
}

// Uses offsets 0 to 5, and fillSummaryState uses 9 to 21. With a base of 1000 these are 1000 to
// 1005 and 1009 to 1021, so 1006 to 1008 remain for the caller.
void DCObject::fillSummaryIdentity(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, m_ownerId);
   msg->setField(baseId + 1, m_id);
   msg->setField(baseId + 2, m_name.cstr());
   msg->setField(baseId + 3, m_flags);
   msg->setField(baseId + 4, m_description.cstr());
   msg->setField(baseId + 5, static_cast<int16_t>(m_origin));
}

void DCObject::fillSummaryState(OVCPMessage *msg, uint32_t baseId, const LastValueDisplay &display) const
{
   // An item that does not match its cluster resource is reported as disabled, while its own
   // m_status stays unchanged. The JSON form applies the same rule.
   msg->setField(baseId + 9, static_cast<int16_t>(matchClusterResource() ? m_status.load() : ITEM_STATUS_DISABLED));
   msg->setField(baseId + 10, static_cast<int16_t>(getType()));
   msg->setField(baseId + 11, m_errorCount);
   msg->setField(baseId + 12, m_templateItemId);
   msg->setField(baseId + 13, display.unitName);
   msg->setField(baseId + 14, display.multiplier);
   // The field says that a value is missing, hence the reversed result: 0 with a value, 1 without.
   msg->setField(baseId + 15, static_cast<int16_t>(hasValue() ? 0 : 1));
   msg->setField(baseId + 16, m_comments.cstr());
   msg->setField(baseId + 17, static_cast<int16_t>(display.anomalyDetected ? 1 : 0));
   msg->setField(baseId + 18, m_userTag.cstr());
   msg->setField(baseId + 19, static_cast<int64_t>(m_thresholdDisableEndTime));
   msg->setField(baseId + 20, static_cast<int32_t>(display.mappingTableId));
   msg->setField(baseId + 21, static_cast<int16_t>(m_lastCollectionError));
}

void DCObject::writeLastValueMembers(JsonTextWriter &out, int dataType, const wchar_t *value, int64_t timestamp,
                                     const LastValueDisplay &display, const json_t *threshold) const
{
   out.name("ownerId").integer(m_ownerId).name("id").integer(m_id).name("name").text(m_name.cstr());
   out.name("flags").integer(m_flags).name("description").text(m_description.cstr());
   // A data type code that the name table lacks is written as "int32".
   out.name("origin").text(getDataProviderName(m_origin)).name("dataType").text(CodeToText(dataType, g_dciDataTypeNames, L"int32"));
   out.name("value").text(value).name("timestamp").timestampMs(timestamp);
   out.name("status").text(getStatusName(matchClusterResource() ? m_status.load() : ITEM_STATUS_DISABLED));
   out.name("type").textUTF8((getType() == DCO_TYPE_TABLE) ? "table" : "item").name("errorCount").integer(m_errorCount);
   out.name("lastCollectionError").text(GetDataCollectionErrorName(m_lastCollectionError)).name("templateItemId").integer(m_templateItemId);
   out.name("unitName").text(display.unitName).name("multiplier").integer(display.multiplier);
   out.name("noValue").boolean(!hasValue()).name("comments").text(m_comments.cstr());
   out.name("anomalyDetected").boolean(display.anomalyDetected).name("systemTag").text(m_systemTag.cstr());
   out.name("userTag").text(m_userTag.cstr()).name("thresholdDisableEndTime").integer(m_thresholdDisableEndTime);
   out.name("mappingTableId").integer(display.mappingTableId).name("hasActiveThreshold").boolean(threshold != nullptr);
   // The member is left out when there is no threshold, so readers should look at
   // hasActiveThreshold first.
   if (threshold != nullptr)
      out.name("threshold").document(threshold);
}
