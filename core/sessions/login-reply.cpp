// The reply of a completed login: who the session's user is, and the
// server's state and settings that shape what the client shows, each with
// its default when the variable is not set.
#include "ovcore-kernel-client-hints.h"
#include "ovcore-kernel-components.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions-login.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovsrvflags.h>

#include <ovtypes.h>

#include <string>

namespace
{
int16_t FlagValue(bool value)
{
   return value ? 1 : 0;
}

void SetConfigString(OVCPMessage *reply, uint32_t fieldId, const wchar_t *name)
{
   wchar_t *value = ConfigReadStr(name, L"");
   reply->setField(fieldId, value);
   MemFree(value);
}

void FillServerSettings(OVCPMessage *reply)
{
   reply->setField(VID_DB_CONNECTION_LOST, FlagValue(IsServerFlagSet(AF_DB_CONNECTION_LOST)));
   reply->setField(VID_ZONING_ENABLED, FlagValue(IsServerFlagSet(AF_ENABLE_ZONING)));
   reply->setField(VID_POLLING_INTERVAL, g_defaultDCIPollingInterval);
   reply->setField(VID_RETENTION_TIME, g_defaultDCIRetentionTime);
   reply->setField(VID_TEMPLATE_REMOVAL_GRACE_PERIOD, ConfigReadInt(L"DataCollection.TemplateRemovalGracePeriod", 0));
   reply->setField(VID_STRICT_STATUS_FLOW, FlagValue(ConfigReadBoolean(L"Alarms.StrictStatusFlow", false)));
   reply->setField(VID_TIMED_ALARM_ACK_ENABLED, FlagValue(ConfigReadBoolean(L"Alarms.EnableTimedAck", false)));
   reply->setField(VID_DCI_AGGREGATION_ENABLED, FlagValue(ConfigReadBoolean(L"DataCollection.Aggregation.Enabled", false)));
   reply->setField(VID_VIEW_REFRESH_INTERVAL, static_cast<int16_t>(ConfigReadInt(L"Client.MinViewRefreshInterval", 300)));
   reply->setField(VID_HELPDESK_LINK_ACTIVE, FlagValue(IsServerFlagSet(AF_HELPDESK_LINK_ACTIVE)));
   reply->setField(VID_ALARM_LIST_DISPLAY_LIMIT, ConfigReadInt(L"Client.AlarmList.DisplayLimit", 4096));
   reply->setField(VID_COMMAND_OUTPUT_TIMEOUT, ConfigReadInt(L"Server.CommandOutputTimeout", 60));
}

void FillObjectSettings(OVCPMessage *reply)
{
   wchar_t periods[1024];
   ConfigReadStr(L"Objects.Maintenance.PredefinedPeriods", periods, 1024, L"1h,8h,1d");
   reply->setField(VID_MAINTENANCE_PREDEFINED_PERIODS, periods);
   SetConfigString(reply, VID_RESPONSIBLE_USER_TAGS, L"Objects.ResponsibleUsers.AllowedTags");
   reply->setField(VID_NETMAP_DEFAULT_WIDTH, ConfigReadInt(L"Objects.NetworkMaps.DefaultWidth", 1920));
   reply->setField(VID_NETMAP_DEFAULT_HEIGHT, ConfigReadInt(L"Objects.NetworkMaps.DefaultHeight", 1080));
}

void FillServerIdentity(OVCPMessage *reply)
{
   SetConfigString(reply, VID_SERVER_NAME, L"Server.Name");
   SetConfigString(reply, VID_SERVER_COLOR, L"Server.Color");
   SetConfigString(reply, VID_MESSAGE_OF_THE_DAY, L"Server.MessageOfTheDay");
   reply->setField(VID_AI_ASSISTANT_AVAILABLE, FlagValue(IsComponentRegistered(L"AI-ASSISTANT")));
}
} // namespace

void ClientSession::fillLoginReply(const OVCPMessage &request, OVCPMessage *reply)
{
   const LoginInfo *loginInfo = m_loginInfo.get();
   bool changePassword = (loginInfo != nullptr) && loginInfo->changePassword;
   reply->setField(VID_USER_SYS_RIGHTS, m_systemAccessRights);
   reply->setField(VID_USER_ID, m_userId.load());
   reply->setField(VID_USER_NAME, m_loginName);
   reply->setField(VID_SESSION_ID, static_cast<uint32_t>(m_id));
   reply->setField(VID_LOGIN_USER_STATE, FlagValue(changePassword));
   FillServerSettings(reply);
   reply->setField(VID_GRACE_LOGIN_COUNT, (loginInfo != nullptr) ? loginInfo->graceLogins : 0);
   reply->setField(VID_LOGIN_REPLY_MARKER, static_cast<int16_t>(1));
   reply->setField(VID_UI_ACCESS_RULES, GetEffectiveUIAccessRules(m_userId).c_str());
   FillObjectSettings(reply);
   GetClientConfigurationHints(reply, m_userId);

   if (request.getFieldAsBoolean(VID_ENABLE_COMPRESSION))
   {
      setFlag(CS_FLAG_COMPRESSION);
      if (m_receiver != nullptr)
         m_receiver->acceptCompressedMessages(true);
      reply->setField(VID_ENABLE_COMPRESSION, static_cast<int16_t>(1));
      debugPrintf(3, L"Protocol level compression is supported by client");
   }
   else
   {
      debugPrintf(3, L"Protocol level compression is not supported by client");
   }
   FillServerIdentity(reply);
}
