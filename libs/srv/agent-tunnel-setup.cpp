// The agent's setup message: the one time an agent identifies itself on a
// tunnel. It moves the tunnel out of its initial state; a repeated setup is
// refused and changes nothing.
#include "ovsrv-agent-tunnel.h"
#include "ovsrv-agent-errors.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovtext.h>

#include <cwchar>

static const wchar_t *YesNo(bool value)
{
   return value ? L"YES" : L"NO";
}

static const wchar_t *TextOrNull(const wchar_t *text)
{
   return (text != nullptr) ? text : L"(null)";
}

// Without a build tag the agent sends its whole version text, whose part
// after the last '-' is the build tag.
static void SplitVersionAndBuildTag(wchar_t **version, wchar_t **buildTag)
{
   if (*buildTag != nullptr || *version == nullptr)
      return;
   *buildTag = MemCopyStringW(*version);
   wchar_t *separator = wcsrchr(*version, L'-');
   if (separator != nullptr)
      *separator = 0;
}

void AgentTunnel::readSetupFields(const OVCPMessage &request)
{
   m_systemName = request.getFieldAsString(VID_SYS_NAME);
   m_systemInfo = request.getFieldAsString(VID_SYS_DESCRIPTION);
   m_platformName = request.getFieldAsString(VID_PLATFORM_NAME);
   m_agentId = request.getFieldAsGUID(VID_AGENT_ID);
   m_userAgentInstalled = request.getFieldAsBoolean(VID_USER_AGENT_INSTALLED);
   m_agentProxy = request.getFieldAsBoolean(VID_AGENT_PROXY);
   m_snmpProxy = request.getFieldAsBoolean(VID_SNMP_PROXY);
   m_snmpTrapProxy = request.getFieldAsBoolean(VID_SNMP_TRAP_PROXY);
   m_syslogProxy = request.getFieldAsBoolean(VID_SYSLOG_PROXY);
   m_extProvCertificate = request.getFieldAsBoolean(VID_EXT_PROVISIONED_CERT);
   request.getFieldAsString(VID_HOSTNAME, m_hostname, sizeof(m_hostname) / sizeof(wchar_t));
   m_agentVersion = request.getFieldAsString(VID_AGENT_VERSION);
   m_agentBuildTag = request.getFieldAsString(VID_AGENT_BUILD_TAG);
   SplitVersionAndBuildTag(&m_agentVersion, &m_agentBuildTag);

   size_t size = 0;
   const uint8_t *hardwareId = request.getBinaryFieldPtr(VID_HARDWARE_ID, &size);
   if (hardwareId != nullptr && size == sizeof(m_hardwareId))
      memcpy(m_hardwareId, hardwareId, sizeof(m_hardwareId));

   m_serialNumber = request.getFieldAsString(VID_SERIAL_NUMBER);

   // The count comes from the agent: only addresses it actually sent are taken.
   int32_t macAddressCount = ReadListCount(request, VID_MAC_ADDRESS_COUNT);
   for (int32_t i = 0; i < macAddressCount && request.isFieldExist(VID_MAC_ADDRESS_LIST_BASE + i); i++)
      m_macAddressList.push_back(request.getFieldAsMacAddress(VID_MAC_ADDRESS_LIST_BASE + i));
}

void AgentTunnel::logSetup() const
{
   debugPrintf(3, L"%ls tunnel initialized", (m_state == AGENT_TUNNEL_STATE_BOUND) ? L"Bound" : L"Unbound");
   debugPrintf(4, L"   System name..............: %ls", TextOrNull(m_systemName));
   debugPrintf(4, L"   Hostname.................: %ls", m_hostname);
   debugPrintf(4, L"   System information.......: %ls", TextOrNull(m_systemInfo));
   debugPrintf(4, L"   Platform name............: %ls", TextOrNull(m_platformName));
   wchar_t hardwareId[sizeof(m_hardwareId) * 2 + 1];
   debugPrintf(4, L"   Hardware ID..............: %ls", BinToStrW(m_hardwareId, sizeof(m_hardwareId), hardwareId));
   debugPrintf(4, L"   Serial number............: %ls", TextOrNull(m_serialNumber));
   if (!m_macAddressList.empty())
   {
      StringBuffer macAddresses;
      for (const MacAddress &address : m_macAddressList)
      {
         if (!macAddresses.isEmpty())
            macAddresses.append(L", ");
         macAddresses.append(address.toString());
      }
      debugPrintf(4, L"   MAC addresses............: %ls", macAddresses.cstr());
   }
   debugPrintf(4, L"   Agent ID.................: %ls", m_agentId.toString().cstr());
   debugPrintf(4, L"   Agent version............: %ls", TextOrNull(m_agentVersion));
   debugPrintf(4, L"   Zone UIN.................: %d", m_zoneUIN);
   debugPrintf(4, L"   Agent proxy..............: %ls", YesNo(m_agentProxy));
   debugPrintf(4, L"   SNMP proxy...............: %ls", YesNo(m_snmpProxy));
   debugPrintf(4, L"   SNMP trap proxy..........: %ls", YesNo(m_snmpTrapProxy));
   debugPrintf(4, L"   Syslog proxy.............: %ls", YesNo(m_syslogProxy));
   debugPrintf(4, L"   User agent...............: %ls", YesNo(m_userAgentInstalled));
   if (m_certificateExpirationTime != 0)
   {
      debugPrintf(4, L"   Certificate expires at...: %hs", FormatISO8601Timestamp(m_certificateExpirationTime).c_str());
      debugPrintf(4, L"   Certificate issued at....: %hs", FormatISO8601Timestamp(m_certificateIssueTime).c_str());
      debugPrintf(4, L"   Externally provisioned...: %ls", YesNo(m_extProvCertificate));
      debugPrintf(4, L"   Certificate subject......: %ls", TextOrNull(m_certificateSubject));
      debugPrintf(4, L"   Certificate issuer.......: %ls", TextOrNull(m_certificateIssuer));
   }
}

void AgentTunnel::setup(const OVCPMessage *request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request->getId(), request->getProtocolVersion());
   if (m_state != AGENT_TUNNEL_STATE_INITIAL)
   {
      response.setField(VID_RCC, static_cast<uint32_t>(ERR_OUT_OF_STATE_REQUEST));
      sendMessage(response);
      return;
   }

   readSetupFields(*request);
   m_state = (m_nodeId != 0) ? AGENT_TUNNEL_STATE_BOUND : AGENT_TUNNEL_STATE_UNBOUND;
   if (m_state == AGENT_TUNNEL_STATE_UNBOUND)
      m_zoneUIN = request->getFieldAsInt32(VID_ZONE_UIN);

   response.setField(VID_RCC, static_cast<uint32_t>(ERR_SUCCESS));
   response.setField(VID_TUNNEL_IS_BOUND, static_cast<int16_t>((m_state == AGENT_TUNNEL_STATE_BOUND) ? 1 : 0));

   logSetup();
   onSetupComplete();
   sendMessage(response);
}
