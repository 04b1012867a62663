// Clients with the server configuration right list, create, change, rename
// and delete chat bots and list their drivers. The registry refuses a name
// a bot or a notification channel holds and tells the clients of every
// change itself. A rename is audited once its outcome is known, as a
// failure when the registry refused it; the other changes are audited when
// they are done.
#include "chat-bot-requests.h"

#include "named-registry-requests.h"

#include "ovcore-ai-chat-bots.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

namespace
{
constexpr size_t PROVIDER_SLOT_SIZE = 32;
constexpr size_t PEER_ID_SIZE = 128;

std::string Utf8Text(const OVCPMessage &request, uint32_t fieldId, size_t size)
{
   std::string text(size, '\0');
   request.getFieldAsUtf8String(fieldId, text.data(), size);
   text.resize(strlen(text.c_str()));
   return text;
}

struct BotRequest
{
   wchar_t name[REGISTRY_NAME_SIZE];
   ChatBotSettings settings;

   explicit BotRequest(const OVCPMessage &request)
   {
      request.getFieldAsString(VID_NAME, name, REGISTRY_NAME_SIZE);
      wchar_t text[REGISTRY_DESCRIPTION_SIZE];
      settings.description = request.getFieldAsString(VID_DESCRIPTION, text, REGISTRY_DESCRIPTION_SIZE);
      settings.driverName = request.getFieldAsString(VID_DRIVER_NAME, text, REGISTRY_NAME_SIZE);
      char *configuration = request.getFieldAsUtf8String(VID_DRIVER_CONFIGURATION);
      settings.configuration = (configuration != nullptr) ? configuration : "";
      MemFree(configuration);
      settings.idleTimeout = request.getFieldAsUInt32(VID_TIMEOUT);
      settings.providerSlot = Utf8Text(request, VID_MODEL_SLOT, PROVIDER_SLOT_SIZE);
      // The pairs present, however many the count claims.
      uint32_t count = ReadListCount(request, VID_NUM_RECORDS);
      for (uint32_t i = 0, fieldId = VID_LIST_BASE; (i < count) && request.isFieldExist(fieldId); i++, fieldId += 2)
         settings.userMappings.push_back({Utf8Text(request, fieldId, PEER_ID_SIZE), request.getFieldAsUInt32(fieldId + 1)});
   }

   uint32_t checkNames() const
   {
      if (name[0] == 0)
         return RCC_INVALID_CHAT_BOT_NAME;
      if (settings.driverName.empty())
         return RCC_INVALID_DRIVER_NAME;
      return RCC_SUCCESS;
   }
};

void FinishChange(ClientSession &session, const OVCPMessage &request, uint32_t rcc, const wchar_t *auditFormat, const wchar_t *name)
{
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, auditFormat, name);
   session.sendResult(request.getId(), rcc);
}
} // namespace

void HandleGetChatBots(ClientSession &session, const OVCPMessage &request)
{
   SendServerConfigList(session, request, L"Access denied on reading chat bot list", GetChatBots);
}

void HandleGetChatBotDrivers(ClientSession &session, const OVCPMessage &request)
{
   SendServerConfigList(session, request, L"Access denied on reading chat bot driver list", GetChatBotDrivers);
}

void HandleCreateChatBot(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on new chat bot creation"))
      return;
   BotRequest bot(request);
   uint32_t rcc = bot.checkNames();
   if (rcc == RCC_SUCCESS)
      rcc = CreateChatBot(bot.name, bot.settings);
   FinishChange(session, request, rcc, L"Created new chat bot %ls", bot.name);
}

void HandleUpdateChatBot(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on chat bot update"))
      return;
   BotRequest bot(request);
   uint32_t rcc = bot.checkNames();
   if (rcc == RCC_SUCCESS)
      rcc = UpdateChatBot(bot.name, bot.settings);
   FinishChange(session, request, rcc, L"Updated configuration of chat bot %ls", bot.name);
}

void HandleDeleteChatBot(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on chat bot deletion"))
      return;
   wchar_t name[REGISTRY_NAME_SIZE];
   request.getFieldAsString(VID_NAME, name, REGISTRY_NAME_SIZE);
   uint32_t rcc = (name[0] == 0) ? RCC_INVALID_CHAT_BOT_NAME : DeleteChatBot(name);
   FinishChange(session, request, rcc, L"Chat bot %ls deleted", name);
}

void HandleRenameChatBot(ClientSession &session, const OVCPMessage &request)
{
   if (RefusedWithoutServerConfigRight(session, request, L"Access denied on chat bot rename"))
      return;
   RenameInRegistry(session, request,
                    {RCC_INVALID_CHAT_BOT_NAME, RCC_NO_SUCH_NOTIFICATION_CHANNEL, IsChatBotExists, [](const wchar_t *) { return false; },
                     nullptr, RenameChatBot, L"Chat bot %ls renamed to %ls"});
}
