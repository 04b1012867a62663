// The tunnel as the server shows it: fields of a client message relative to
// a base id, and a JSON object.
#include "ovsrv-agent-tunnel.h"

#include <ovjson.h>
#include <ovtext.h>

#include <jansson.h>

static void SetFieldWhenSet(OVCPMessage *msg, uint32_t fieldId, const wchar_t *text)
{
   if (text != nullptr)
      msg->setField(fieldId, text);
}

void AgentTunnel::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, m_id);
   msg->setField(baseId + 1, m_guid.getValue(), 16);
   msg->setField(baseId + 2, m_nodeId);
   msg->setField(baseId + 3, m_address);
   SetFieldWhenSet(msg, baseId + 4, m_systemName);
   SetFieldWhenSet(msg, baseId + 5, m_systemInfo);
   SetFieldWhenSet(msg, baseId + 6, m_platformName);
   SetFieldWhenSet(msg, baseId + 7, m_agentVersion);
   msg->setField(baseId + 8, static_cast<int32_t>(getChannelCount()));
   msg->setField(baseId + 9, m_zoneUIN);
   msg->setField(baseId + 10, m_hostname);
   msg->setField(baseId + 11, m_agentId.getValue(), 16);
   msg->setField(baseId + 12, static_cast<int16_t>(m_userAgentInstalled));
   msg->setField(baseId + 13, static_cast<int16_t>(m_agentProxy));
   msg->setField(baseId + 14, static_cast<int16_t>(m_snmpProxy));
   msg->setField(baseId + 15, static_cast<int16_t>(m_snmpTrapProxy));
   msg->setField(baseId + 16, m_certificateExpirationTime);
   msg->setField(baseId + 17, m_hardwareId, sizeof(m_hardwareId));
   msg->setField(baseId + 18, static_cast<int16_t>(m_syslogProxy));
   msg->setField(baseId + 19, static_cast<int16_t>(m_extProvCertificate));
   SetFieldWhenSet(msg, baseId + 20, m_certificateIssuer);
   SetFieldWhenSet(msg, baseId + 21, m_certificateSubject);
   msg->setField(baseId + 22, m_connectionTime);
   SetFieldWhenSet(msg, baseId + 23, m_serialNumber);
   msg->setField(baseId + 24, static_cast<int16_t>(isInbound()));
   SetFieldWhenSet(msg, baseId + 25, m_certificateCommonName);
   SetFieldWhenSet(msg, baseId + 26, m_certificateTemplateId);
   SetFieldWhenSet(msg, baseId + 27, m_certificateKeyFingerprint);
}

static json_t *JsonTimestamp(int64_t seconds)
{
   return (seconds != 0) ? json_string(FormatISO8601Timestamp(seconds).c_str()) : json_null();
}

static json_t *JsonUuid(const uuid &value)
{
   char text[64];
   return json_string(value.toStringA(text));
}

json_t *AgentTunnel::hardwareIdToJson() const
{
   static const uint8_t zeros[sizeof(m_hardwareId)] = {};
   if (memcmp(m_hardwareId, zeros, sizeof(m_hardwareId)) == 0)
      return json_null();
   char text[sizeof(m_hardwareId) * 2 + 1];
   return json_string(BinToStrA(m_hardwareId, sizeof(m_hardwareId), text));
}

json_t *AgentTunnel::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(m_id));
   json_object_set_new(root, "guid", JsonUuid(m_guid));
   json_object_set_new(root, "nodeId", json_integer(m_nodeId));
   json_object_set_new(root, "bound", json_boolean(m_nodeId != 0));
   json_object_set_new(root, "inbound", json_boolean(isInbound()));
   json_object_set_new(root, "address", m_address.toJson());
   json_object_set_new(root, "zoneUIN", json_integer(m_zoneUIN));
   json_object_set_new(root, "systemName", json_string_w(m_systemName));
   json_object_set_new(root, "systemInformation", json_string_w(m_systemInfo));
   json_object_set_new(root, "hostname", json_string_w(m_hostname));
   json_object_set_new(root, "platformName", json_string_w(m_platformName));
   json_object_set_new(root, "agentVersion", json_string_w(m_agentVersion));
   json_object_set_new(root, "agentBuildTag", json_string_w(m_agentBuildTag));
   json_object_set_new(root, "agentId", JsonUuid(m_agentId));
   json_object_set_new(root, "hardwareId", hardwareIdToJson());
   json_object_set_new(root, "serialNumber", json_string_w(m_serialNumber));
   json_object_set_new(root, "activeChannelCount", json_integer(getChannelCount()));
   json_object_set_new(root, "userAgentInstalled", json_boolean(m_userAgentInstalled));
   json_object_set_new(root, "agentProxy", json_boolean(m_agentProxy));
   json_object_set_new(root, "snmpProxy", json_boolean(m_snmpProxy));
   json_object_set_new(root, "snmpTrapProxy", json_boolean(m_snmpTrapProxy));
   json_object_set_new(root, "syslogProxy", json_boolean(m_syslogProxy));
   json_object_set_new(root, "certificateIssuer", json_string_w(m_certificateIssuer));
   json_object_set_new(root, "certificateSubject", json_string_w(m_certificateSubject));
   json_object_set_new(root, "certificateCommonName", json_string_w(m_certificateCommonName));
   json_object_set_new(root, "certificateTemplateId", json_string_w(m_certificateTemplateId));
   json_object_set_new(root, "certificatePublicKeyFingerprint", json_string_w(m_certificateKeyFingerprint));
   json_object_set_new(root, "certificateExpirationTime", JsonTimestamp(m_certificateExpirationTime));
   json_object_set_new(root, "externallyProvisionedCertificate", json_boolean(m_extProvCertificate));
   json_object_set_new(root, "connectionTime", JsonTimestamp(m_connectionTime));
   return root;
}
