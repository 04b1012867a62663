// What a web client learns about the server before anything else (version,
// identity, display settings, components, its hints) and about its own
// session: who it is logged in as and with which rights.
#include "logs.h"

#include <ovcore-kernel-client-hints.h>
#include <ovcore-kernel-components.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-dblock.h>
#include <ovcore-kernel-timezone.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security-users.h>

#include <ovjson.h>
#include <ovsrvflags.h>
#include <ovversion.h>

#include <string>

namespace
{
constexpr size_t SETTING_TEXT_SIZE = 2000;

json_t *SettingText(const wchar_t *name, const wchar_t *defaultValue = L"")
{
   wchar_t text[SETTING_TEXT_SIZE];
   ConfigReadStr(name, text, SETTING_TEXT_SIZE, defaultValue);
   return json_string_w(text);
}

json_t *ServerOptions()
{
   json_t *options = json_object();
   json_object_set_new(options, "zoningEnabled", json_boolean(IsServerFlagSet(AF_ENABLE_ZONING)));
   json_object_set_new(options, "strictAlarmStatusFlow", json_boolean(ConfigReadBoolean(L"Alarms.StrictStatusFlow", false)));
   json_object_set_new(options, "timedAlarmAckEnabled", json_boolean(ConfigReadBoolean(L"Alarms.EnableTimedAck", false)));
   json_object_set_new(options, "helpdeskLinkActive", json_boolean(IsServerFlagSet(AF_HELPDESK_LINK_ACTIVE)));
   json_object_set_new(options, "dciAggregationEnabled", json_boolean(ConfigReadBoolean(L"DataCollection.Aggregation.Enabled", false)));
   json_object_set_new(options, "tileServerURL", SettingText(L"Client.TileServerURL", L"https://tile.openstreetmap.org/"));
   return options;
}

json_t *DateTimeFormats()
{
   json_t *formats = json_object();
   json_object_set_new(formats, "date", SettingText(L"Client.DefaultConsoleDateFormat", L"dd.MM.yyyy"));
   json_object_set_new(formats, "timeLong", SettingText(L"Client.DefaultConsoleTimeFormat", L"HH:mm:ss"));
   json_object_set_new(formats, "timeShort", SettingText(L"Client.DefaultConsoleShortTimeFormat", L"HH:mm"));
   return formats;
}

json_t *TimeZone()
{
   wchar_t timeZone[SETTING_TEXT_SIZE];
   GetSystemTimeZone(timeZone, SETTING_TEXT_SIZE);
   return (timeZone[0] != 0) ? json_string_w(timeZone) : json_null();
}

json_t *OptionalText(const std::optional<std::wstring> &text)
{
   return json_string_w(text.has_value() ? text->c_str() : L"");
}

// The texts of the user's record; empty texts and no GUID when the session's
// user has none (a group, or a record gone).
void AddUserRecord(json_t *status, uint32_t userId)
{
   auto copies = FindUserDBObjects({userId});
   const User *user =
       (!copies.empty() && !copies[0]->isGroup() && !copies[0]->isDeleted()) ? static_cast<const User *>(copies[0].get()) : nullptr;
   if (user != nullptr)
      json_object_set_new(status, "guid", json_string_w(user->getGuid().toString()));
   json_object_set_new(status, "fullName", json_string_w((user != nullptr) ? user->getFullName() : L""));
   json_object_set_new(status, "description", json_string_w((user != nullptr) ? user->getDescription() : L""));
   json_object_set_new(status, "email", (user != nullptr) ? OptionalText(user->getEmail()) : json_string(""));
   json_object_set_new(status, "phoneNumber", (user != nullptr) ? OptionalText(user->getPhoneNumber()) : json_string(""));
}

json_t *UIAccessRules(uint32_t userId)
{
   json_t *rules = json_array();
   std::wstring text = GetEffectiveUIAccessRules(userId);
   size_t start = 0;
   while (start <= text.size())
   {
      size_t end = text.find(L';', start);
      if (end == std::wstring::npos)
         end = text.size();
      if (end > start)
         json_array_append_new(rules, json_string_w(text.substr(start, end - start).c_str()));
      start = end + 1;
   }
   return rules;
}
} // namespace

int H_ServerInfo(Context *context)
{
   json_t *info = json_object();
   json_object_set_new(info, "version", json_string(ORVANE_VERSION_STRING_A));
   json_object_set_new(info, "build", json_string(ORVANE_BUILD_TAG_A));
   json_object_set_new(info, "id", json_integer(static_cast<json_int_t>(g_serverId)));
   json_object_set_new(info, "name", SettingText(L"Server.Name"));
   json_object_set_new(info, "color", SettingText(L"Server.Color"));
   json_object_set_new(info, "messageOfTheDay", SettingText(L"Server.MessageOfTheDay"));
   json_object_set_new(info, "tz", TimeZone());
   json_object_set_new(info, "options", ServerOptions());
   json_object_set_new(info, "dateTimeFormat", DateTimeFormats());
   json_object_set_new(info, "components", ComponentsToJson());
   json_object_set_new(info, "clientConfigurationHints", GetClientConfigurationHintsAsJson(context->getUserId()));
   return AnswerWithDocument(context, info, 200);
}

int H_Status(Context *context)
{
   json_t *status = json_object();
   json_object_set_new(status, "userId", json_integer(context->getUserId()));
   json_object_set_new(status, "userName", json_string_w(context->getLoginName()));
   AddUserRecord(status, context->getUserId());
   json_object_set_new(status, "systemAccessRights", json_integer(static_cast<json_int_t>(context->getSystemAccessRights())));
   json_object_set_new(status, "uiAccessRules", UIAccessRules(context->getUserId()));
   return AnswerWithDocument(context, status, 200);
}
