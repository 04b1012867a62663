// The chat bots of the assistant and the drivers they can run, managed
// under the right to configure the server, since a bot's configuration
// holds the driver's secrets.
#include "chat-bots-and-exports.h"
#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-ai-chat-bots.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

namespace
{
// Names are kept in buffers of 64 characters.
constexpr size_t MAX_BOT_NAME_LENGTH = 63;

// Names the request that failed when its result code is turned into an answer; the values are
// separate bits, so a table row could name several of them.
enum ChatBotOperation : uint32_t
{
   BOT_CREATE = 1,
   BOT_UPDATE = 2,
   BOT_DELETE = 4,
   BOT_RENAME = 8,
};

// Three different codes share one 400 text, so the client is not told which field was refused. The
// rows hold for any operation: an unknown bot answers 404 whether it was to be updated, deleted or
// renamed.
const ResultAnswer CHAT_BOT_ANSWERS[] = {
   {RCC_INVALID_ARGUMENT, ANY_OPERATION, 400, "Missing or invalid required fields"},
   {RCC_INVALID_CHAT_BOT_NAME, ANY_OPERATION, 400, "Missing or invalid required fields"},
   {RCC_INVALID_DRIVER_NAME, ANY_OPERATION, 400, "Missing or invalid required fields"},
   {RCC_INVALID_2FA_METHOD_NAME, ANY_OPERATION, 409, "Chat bot with given name already exists"},
   {RCC_NO_SUCH_NOTIFICATION_CHANNEL, ANY_OPERATION, 404, "Chat bot not found"},
};

int AnswerFailure(Context *context, uint32_t operation, uint32_t rcc)
{
   // A code without a row in the table gets the general text, so the client does not see the
   // code's own meaning.
   return AnswerResult(context, CHAT_BOT_ANSWERS, operation, rcc, "Internal server error");
}

// Null, with the status left in *status, when the caller may not manage bots
// or names none.
const wchar_t *BotNameOfRequest(Context *context, int *status)
{
   // The right is tested before the name, so a caller without it gets 403 even when the name is
   // missing.
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
   {
      *status = 403;
      return nullptr;
   }
   const wchar_t *name = context->getPlaceholderValue(L"bot-name");
   if ((name == nullptr) || (*name == 0))
   {
      *status = 400;
      return nullptr;
   }
   return name;
}

// As above, also null when the request has no document.
const wchar_t *BotNameAndDocument(Context *context, const char *handlerName, json_t **document, int *status)
{
   // On null the status is already 403 or 400 and is passed on untouched.
   const wchar_t *name = BotNameOfRequest(context, status);
   if (name == nullptr)
      return nullptr;
   *document = RequireRequestDocument(context, handlerName);
   *status = 400;
   // The 400 was stored before this test, so *status holds it even when a name is returned.
   // Callers may read the status only after a null result.
   return (*document != nullptr) ? name : nullptr;
}

// Brings a name from the path to the length that is kept: one of 70 characters becomes its first
// 63, which leaves room for the terminator in a buffer of 64.
String CutName(const wchar_t *name)
{
   return String(name).substring(0, MAX_BOT_NAME_LENGTH);
}

int AnswerWithBot(Context *context, const wchar_t *name, int status)
{
   // Looked up again after a change, so the client sees the bot as it now is. If it cannot be
   // found by then, the answer is 404 although the change itself succeeded and was audited.
   json_t *bot = GetChatBotByName(name, true);
   if (bot == nullptr)
      return 404;
   return AnswerWithDocument(context, bot, status);
}
} // namespace

int H_ChatBots(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   return AnswerWithDocument(context, GetChatBots(true), 200);
}

int H_ChatBotGet(Context *context)
{
   int status;
   const wchar_t *name = BotNameOfRequest(context, &status);
   if (name == nullptr)
      return status;
   return AnswerWithBot(context, name, 200);
}

int H_ChatBotCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   json_t *request = RequireRequestDocument(context, "H_ChatBotCreate");
   if (request == nullptr)
      return 400;
   uint32_t rcc = CreateChatBotFromJson(request);
   if (rcc != RCC_SUCCESS)
      return AnswerFailure(context, BOT_CREATE, rcc);
   // Read from the request only after the creation succeeded, with the same 63-character limit, so
   // the audit and the lookup below use the name in its kept length.
   String name = GetJsonText(request, "name", String(), MAX_BOT_NAME_LENGTH);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Chat bot \"%ls\" created via REST API", name.cstr());
   return AnswerWithBot(context, name.cstr(), 201);
}

int H_ChatBotUpdate(Context *context)
{
   int status;
   // Filled by BotNameAndDocument and usable only when that returns a name. The document is not
   // released here.
   json_t *request;
   const wchar_t *name = BotNameAndDocument(context, "H_ChatBotUpdate", &request, &status);
   if (name == nullptr)
      return status;
   uint32_t rcc = UpdateChatBotFromJson(name, request);
   if (rcc != RCC_SUCCESS)
      return AnswerFailure(context, BOT_UPDATE, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Chat bot \"%ls\" updated via REST API", name);
   return AnswerWithBot(context, name, 200);
}

int H_ChatBotDelete(Context *context)
{
   int status;
   const wchar_t *placeholder = BotNameOfRequest(context, &status);
   if (placeholder == nullptr)
      return status;
   // The cut name serves both the deletion and the audit record, so the record names exactly what
   // was asked to be deleted.
   String name = CutName(placeholder);
   uint32_t rcc = DeleteChatBot(name.cstr());
   if (rcc != RCC_SUCCESS)
      return AnswerFailure(context, BOT_DELETE, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Chat bot \"%ls\" deleted via REST API", name.cstr());
   return 204;
}

int H_ChatBotRename(Context *context)
{
   int status;
   json_t *request;
   const wchar_t *placeholder = BotNameAndDocument(context, "H_ChatBotRename", &request, &status);
   if (placeholder == nullptr)
      return status;
   // The default is an empty string, so a missing newName and an empty one both end in the 400
   // below. A longer name is cut to 63 characters rather than refused.
   String newName = GetJsonText(request, "newName", String(), MAX_BOT_NAME_LENGTH);
   if (newName.isEmpty())
   {
      context->setErrorResponse("Missing or invalid required field (newName)");
      return 400;
   }
   // Both names are cut to the same limit before the registry compares or stores anything.
   String oldName = CutName(placeholder);
   uint32_t rcc = RenameChatBot(oldName.cstr(), newName.cstr());
   if (rcc != RCC_SUCCESS)
      return AnswerFailure(context, BOT_RENAME, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"Chat bot \"%ls\" renamed to \"%ls\" via REST API", oldName.cstr(), newName.cstr());
   // The bot is looked up by its new name, since the rename has taken the old one away.
   return AnswerWithBot(context, newName.cstr(), 200);
}

int H_ChatBotDrivers(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   // The drivers are listed under the same right as the bots, checked above, though the request
   // names no bot.
   return AnswerWithDocument(context, GetChatBotDriversAsJson(), 200);
}
