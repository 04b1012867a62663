// The chat bot drivers: factories that notification channel driver
// libraries register under their names while they are loaded. Filled
// during start-up only, so it takes no lock.
#include "chat-bot.h"

#include "ovcore-ai.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <map>

namespace
{
std::map<std::wstring, ChatBotDriverFactory> s_drivers;
} // namespace

void RegisterChatBotDriver(const wchar_t *name, ChatBotDriverFactory factory)
{
   std::wstring key = std::wstring(name).substr(0, CHAT_BOT_NAME_LENGTH);
   s_drivers[key] = factory;
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 4, L"Chat bot driver %ls registered successfully", key.c_str());
}

ChatBotDriverFactory FindChatBotDriver(const wchar_t *name)
{
   auto it = s_drivers.find(name);
   return (it != s_drivers.end()) ? it->second : nullptr;
}

void GetChatBotDrivers(OVCPMessage *msg)
{
   uint32_t fieldId = VID_LIST_BASE;
   for (const auto &[name, factory] : s_drivers)
      msg->setField(fieldId++, name.c_str());
   msg->setField(VID_DRIVER_COUNT, static_cast<uint32_t>(s_drivers.size()));
}

json_t *GetChatBotDriversAsJson()
{
   json_t *names = json_array();
   for (const auto &[name, factory] : s_drivers)
   {
      char *utf8 = UTF8StringFromWideString(name.c_str());
      json_array_append_new(names, json_string(utf8));
      MemFree(utf8);
   }
   return names;
}
