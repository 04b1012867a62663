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

void DCObject::fillLastValueMessage(OVCPMessage *) {}

json_t *DCObject::lastValueToJSON()
{
   return json_object();
}

bool DCObject::isInSummary(bool objectTooltipOnly, bool overviewOnly, uint32_t userId) const
{
   uint32_t flags = getFlags();
   if (objectTooltipOnly && !(flags & SHOW_ON_OBJECT_TOOLTIP))
      return false;
   if (overviewOnly && !(flags & SHOW_IN_OBJECT_OVERVIEW))
      return false;
   return hasAccess(userId);
}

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
   msg->setField(baseId + 9, static_cast<int16_t>(matchClusterResource() ? m_status.load() : ITEM_STATUS_DISABLED));
   msg->setField(baseId + 10, static_cast<int16_t>(getType()));
   msg->setField(baseId + 11, m_errorCount);
   msg->setField(baseId + 12, m_templateItemId);
   msg->setField(baseId + 13, display.unitName);
   msg->setField(baseId + 14, display.multiplier);
   msg->setField(baseId + 15, static_cast<int16_t>(hasValue() ? 0 : 1));
   msg->setField(baseId + 16, m_comments.cstr());
   msg->setField(baseId + 17, static_cast<int16_t>(display.anomalyDetected ? 1 : 0));
   msg->setField(baseId + 18, m_userTag.cstr());
   msg->setField(baseId + 19, static_cast<int64_t>(m_thresholdDisableEndTime));
   msg->setField(baseId + 20, static_cast<int32_t>(display.mappingTableId));
   msg->setField(baseId + 21, static_cast<int16_t>(m_lastCollectionError));
}

json_t *DCObject::lastValueJson(int dataType, const wchar_t *value, int64_t timestamp, const LastValueDisplay &display,
                                json_t *threshold) const
{
   json_t *root = json_object();
   json_object_set_new(root, "ownerId", json_integer(m_ownerId));
   json_object_set_new(root, "id", json_integer(m_id));
   json_object_set_new(root, "name", json_string_w(m_name.cstr()));
   json_object_set_new(root, "flags", json_integer(m_flags));
   json_object_set_new(root, "description", json_string_w(m_description.cstr()));
   json_object_set_new(root, "origin", json_string_w(getDataProviderName(m_origin)));
   json_object_set_new(root, "dataType", json_string_w(CodeToText(dataType, g_dciDataTypeNames, L"int32")));
   json_object_set_new(root, "value", json_string_w(value));
   json_object_set_new(root, "timestamp", (timestamp != 0) ? json_string(FormatISO8601TimestampMs(timestamp).c_str()) : json_null());
   json_object_set_new(root, "status", json_string_w(getStatusName(matchClusterResource() ? m_status.load() : ITEM_STATUS_DISABLED)));
   json_object_set_new(root, "type", json_string((getType() == DCO_TYPE_TABLE) ? "table" : "item"));
   json_object_set_new(root, "errorCount", json_integer(m_errorCount));
   json_object_set_new(root, "lastCollectionError", json_string_w(GetDataCollectionErrorName(m_lastCollectionError)));
   json_object_set_new(root, "templateItemId", json_integer(m_templateItemId));
   json_object_set_new(root, "unitName", json_string_w(display.unitName));
   json_object_set_new(root, "multiplier", json_integer(display.multiplier));
   json_object_set_new(root, "noValue", json_boolean(!hasValue()));
   json_object_set_new(root, "comments", json_string_w(m_comments.cstr()));
   json_object_set_new(root, "anomalyDetected", json_boolean(display.anomalyDetected));
   json_object_set_new(root, "systemTag", json_string_w(m_systemTag.cstr()));
   json_object_set_new(root, "userTag", json_string_w(m_userTag.cstr()));
   json_object_set_new(root, "thresholdDisableEndTime", json_integer(m_thresholdDisableEndTime));
   json_object_set_new(root, "mappingTableId", json_integer(display.mappingTableId));
   json_object_set_new(root, "hasActiveThreshold", json_boolean(threshold != nullptr));
   if (threshold != nullptr)
      json_object_set_new(root, "threshold", threshold);
   return root;
}
