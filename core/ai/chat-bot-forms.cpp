// The forms a chat bot takes outside the server: the fields of a client
// message, and the JSON object of the web API, read back for create and
// update.
#include "chat-bot.h"

#include <ovcp.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <ovunicode-string.h>

#include <cstdlib>

namespace
{
constexpr size_t PEER_ID_LENGTH = 127;

std::string Utf8(const std::wstring &text)
{
   char *utf8 = UTF8StringFromWideString(text.c_str());
   std::string out = utf8;
   MemFree(utf8);
   return out;
}

std::string StringMember(json_t *json, const char *member)
{
   const char *text = json_string_value(json_object_get(json, member));
   return (text != nullptr) ? text : "";
}

// A string as a C integer literal (decimal, "0x" hexadecimal, octal with a
// leading zero), an integer as it is, true as 1, anything else 0.
uint32_t NumberMember(json_t *json, const char *member)
{
   json_t *value = json_object_get(json, member);
   if (json_is_string(value))
      return static_cast<uint32_t>(strtoul(json_string_value(value), nullptr, 0));
   if (json_is_integer(value))
      return static_cast<uint32_t>(json_integer_value(value));
   return json_is_true(value) ? 1 : 0;
}
} // namespace

ChatBotState ChatBot::getState() const
{
   ChatBotState state;
   state.settings = getSettings();
   {
      LockGuard lock(m_settingsLock);
      state.name = m_name;
      state.errorMessage = m_errorMessage;
   }
   {
      LockGuard lock(m_driverLock);
      state.running = (m_driver != nullptr);
   }
   {
      LockGuard lock(m_sessionsLock);
      state.sessions = m_sessions.size();
   }
   state.healthy = m_healthy;
   state.lastInboundMessage = m_lastInboundMessage;
   return state;
}

void ChatBot::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   ChatBotState state = getState();
   const ChatBotSettings &settings = state.settings;
   msg->setField(base, state.name.c_str());
   msg->setField(base + 1, settings.description.c_str());
   msg->setField(base + 2, settings.driverName.c_str());
   msg->setFieldFromUtf8String(base + 3, settings.configuration.c_str());
   msg->setField(base + 4, static_cast<uint16_t>(state.running ? 1 : 0));
   msg->setField(base + 5, static_cast<uint16_t>(state.healthy ? 1 : 0));
   msg->setField(base + 6, settings.idleTimeout);
   msg->setFieldFromUtf8String(base + 7, settings.providerSlot.c_str());
   msg->setField(base + 8, static_cast<uint32_t>(state.sessions));
   msg->setField(base + 9, static_cast<uint64_t>(state.lastInboundMessage));
   msg->setField(base + 10, state.errorMessage.c_str());
   msg->setField(base + 11, static_cast<uint32_t>(settings.userMappings.size()));
   uint32_t fieldId = base + 12;
   for (const ChatBotUserMapping &mapping : settings.userMappings)
   {
      msg->setFieldFromUtf8String(fieldId++, mapping.peerId.c_str());
      msg->setField(fieldId++, mapping.userId);
   }
}

json_t *ChatBot::toJson(bool withConfiguration) const
{
   ChatBotState state = getState();
   const ChatBotSettings &settings = state.settings;
   json_t *json = json_object();
   json_object_set_new(json, "name", json_string(Utf8(state.name).c_str()));
   json_object_set_new(json, "description", json_string(Utf8(settings.description).c_str()));
   json_object_set_new(json, "driverName", json_string(Utf8(settings.driverName).c_str()));
   if (withConfiguration)
      json_object_set_new(json, "configuration", json_string(settings.configuration.c_str()));
   json_object_set_new(json, "driverInitialized", json_boolean(state.running));
   json_object_set_new(json, "healthCheckStatus", json_boolean(state.healthy));
   json_object_set_new(json, "idleTimeout", json_integer(settings.idleTimeout));
   json_object_set_new(json, "providerSlot", json_string(settings.providerSlot.c_str()));
   json_object_set_new(json, "lastInboundMessageTime",
                       (state.lastInboundMessage != 0) ? json_string(FormatISO8601Timestamp(state.lastInboundMessage).c_str()) : json_null());
   json_object_set_new(json, "errorMessage", json_string(Utf8(state.errorMessage).c_str()));
   json_object_set_new(json, "activeSessions", json_integer(static_cast<json_int_t>(state.sessions)));
   json_t *mappings = json_array();
   for (const ChatBotUserMapping &mapping : settings.userMappings)
   {
      json_t *item = json_object();
      json_object_set_new(item, "peerId", json_string(mapping.peerId.c_str()));
      json_object_set_new(item, "userId", json_integer(mapping.userId));
      json_array_append_new(mappings, item);
   }
   json_object_set_new(json, "userMappings", mappings);
   return json;
}

ChatBotSettings ReadChatBotSettings(json_t *json)
{
   ChatBotSettings settings;
   settings.description = UTF8ToWide(StringMember(json, "description").c_str());
   settings.driverName = UTF8ToWide(StringMember(json, "driverName").c_str());
   settings.configuration = StringMember(json, "configuration");
   settings.idleTimeout = NumberMember(json, "idleTimeout");
   settings.providerSlot = StringMember(json, "providerSlot");
   json_t *mappings = json_object_get(json, "userMappings");
   size_t index;
   json_t *item;
   json_array_foreach(mappings, index, item)
   {
      std::string peerId = StringMember(item, "peerId");
      if (json_is_object(item) && !peerId.empty())
         settings.userMappings.push_back({peerId.substr(0, PEER_ID_LENGTH), NumberMember(item, "userId")});
   }
   return settings;
}

std::wstring ReadChatBotName(json_t *json, const char *member)
{
   return UTF8ToWide(StringMember(json, member).c_str());
}
