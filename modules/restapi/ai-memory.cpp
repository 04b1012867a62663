// The AI assistant's memory for people: entries written by a user rather
// than by the model, read and changed as far as the assistant lets that
// user. An entry the user may not read is answered as missing.
#include "ai-management.h"
#include "result-answers.h"

#include <ovcore-ai-memory.h>

#include <ovrcc.h>

#include <string>

namespace
{
// Shared by creating, changing and deleting, so no row is tied to an operation. Two codes are
// borrowed: RCC_EVENT_NAME_EXISTS reports a duplicate title and RCC_NO_SUCH_LOG_RECORD a missing
// entry. An unknown object or user is a 400, as it is named by the request's data; 404 is kept for
// the entry itself.
constexpr ResultAnswer MEMORY_ANSWERS[] = {
    {RCC_ACCESS_DENIED, ANY_OPERATION, 403, "Access denied"},
    {RCC_INVALID_OBJECT_ID, ANY_OPERATION, 400, "Object not found"},
    {RCC_INVALID_USER_ID, ANY_OPERATION, 400, "User not found"},
    {RCC_INVALID_ARGUMENT, ANY_OPERATION, 400, "Invalid request"},
    {RCC_EVENT_NAME_EXISTS, ANY_OPERATION, 409, "Entry with this title already exists"},
    {RCC_NO_SUCH_LOG_RECORD, ANY_OPERATION, 404, "Memory entry not found"},
};

// The assistant's own reason, where it gives one, says more than the row's.
int AIMemoryErrorResponse(Context *context, uint32_t rcc, const std::string &errorMessage)
{
   // Called first because it sets the row's text, which the assistant's reason may then replace.
   // The status stays the row's in either case.
   int status = AnswerResult(context, MEMORY_ANSWERS, ANY_OPERATION, rcc, "Internal server error");
   // A duplicate title gives 409 with the assistant's text, or with "Entry with this title already
   // exists" when that text is empty. The other codes keep the row's text even if a reason was
   // given.
   bool coreReasonWins = (rcc == RCC_ACCESS_DENIED) || (rcc == RCC_INVALID_ARGUMENT) || (rcc == RCC_EVENT_NAME_EXISTS);
   if (coreReasonWins && !errorMessage.empty())
      context->setErrorResponse(errorMessage.c_str());
   return status;
}

// Reads the entry afresh after a change, so the client sees what was stored. It makes no check of
// read access itself: callers come here only after the assistant accepted this user's change.
int AnswerEntry(Context *context, uint32_t entryId, int status)
{
   std::shared_ptr<AIMemoryEntry> entry = GetAIMemoryEntry(entryId);
   // The entry can be deleted between the change and this read. The client then gets 404, although
   // the change was made and audited.
   if (entry == nullptr)
   {
      context->setErrorResponse("Memory entry not found");
      return 404;
   }
   return AnswerWithDocument(context, entry->toJson(), status);
}

// A null name, from a member that is absent or not a string, counts as an invalid scope. *scope
// may be used only after true.
bool ReadScope(const char *name, AIMemoryScope *scope)
{
   return (name != nullptr) && AIMemoryScopeFromName(name, scope);
}

// The user scope without an identifier is the session user's own.
uint32_t EffectiveScopeId(Context *context, AIMemoryScope scope, uint32_t scopeId)
{
   // For session user 12, the user scope with 0 becomes 12 and with 7 stays 7; whether 12 may use
   // that scope is left to the assistant. Other scopes keep their 0.
   return ((scope == AI_MEMORY_SCOPE_USER) && (scopeId == 0)) ? context->getUserId() : scopeId;
}

// 0 when the route holds no usable number. The handlers pass it on, so the answer comes from the
// assistant's lookup.
uint32_t ReadEntryId(Context *context)
{
   return context->getPlaceholderValueAsUInt32(L"memory-id", 0);
}

// An absent or non-string member reads as an empty text, never null. The pointer belongs to the
// request document and is valid only as long as that is.
const char *TextMember(json_t *request, const char *member)
{
   const char *text = json_string_value(json_object_get(request, member));
   return (text != nullptr) ? text : "";
}
} // namespace

int H_AIMemoryList(Context *context)
{
   const char *scopeName = context->getQueryParameter("scope");
   // "?scope=" counts as no scope at all, and a "scopeId" given without a scope is ignored.
   if ((scopeName == nullptr) || (*scopeName == 0))
      return AnswerWithDocument(context, GetAIMemoryEntriesAsJson(context->getUserId()), 200);
   AIMemoryScope scope;
   if (!ReadScope(scopeName, &scope))
   {
      context->setErrorResponse("Invalid scope");
      return 400;
   }
   uint32_t scopeId = EffectiveScopeId(context, scope, context->getQueryParameterAsUInt32("scopeId", 0));
   return AnswerWithDocument(context, GetAIMemoryEntriesAsJson(context->getUserId(), scope, scopeId), 200);
}

int H_AIMemoryCreate(Context *context)
{
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
   {
      context->setErrorResponse("Request body is required");
      return 400;
   }
   AIMemoryScope scope;
   if (!ReadScope(json_string_value(json_object_get(request, "scope")), &scope))
   {
      context->setErrorResponse("Invalid or missing scope");
      return 400;
   }
   uint32_t scopeId = EffectiveScopeId(context, scope, static_cast<uint32_t>(GetJsonInteger(request, "scopeId")));
   uint32_t entryId = 0;
   std::string errorMessage;
   uint32_t rcc = CreateAIMemoryEntry(scope, scopeId, TextMember(request, "title"), TextMember(request, "content"),
                                      GetJsonBoolean(request, "locked"), false, context->getUserId(), &entryId, &errorMessage);
   if (rcc == RCC_SUCCESS)
   {
      // Audited before the answer is built, so the record exists even if the entry can't be read
      // back.
      context->writeAuditLog(L"AI", true, 0, L"AI memory entry [%u] created", entryId);
      return AnswerEntry(context, entryId, 201);
   }
   // Of the failures only a refused access is audited; a duplicate title or an invalid argument
   // leaves no record.
   if (rcc == RCC_ACCESS_DENIED)
      context->writeAuditLog(L"AI", false, 0, L"Access denied on creating AI memory entry");
   return AIMemoryErrorResponse(context, rcc, errorMessage);
}

int H_AIMemoryDetails(Context *context)
{
   std::shared_ptr<AIMemoryEntry> entry = GetAIMemoryEntry(ReadEntryId(context));
   // Both cases share one answer, so a client can't learn from it that an entry it may not read
   // exists.
   if ((entry == nullptr) || !CanReadAIMemoryEntry(*entry, context->getUserId()))
   {
      context->setErrorResponse("Memory entry not found");
      return 404;
   }
   return AnswerWithDocument(context, entry->toJson(), 200);
}

int H_AIMemoryUpdate(Context *context)
{
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
   {
      context->setErrorResponse("Request body is required");
      return 400;
   }
   uint32_t entryId = ReadEntryId(context);
   std::string errorMessage;
   // The whole document is handed over; which members are changed, and whether they are valid, is
   // decided by the assistant.
   uint32_t rcc = ModifyAIMemoryEntry(entryId, request, false, context->getUserId(), &errorMessage);
   if (rcc == RCC_SUCCESS)
   {
      context->writeAuditLog(L"AI", true, 0, L"AI memory entry [%u] modified", entryId);
      return AnswerEntry(context, entryId, 200);
   }
   if (rcc == RCC_ACCESS_DENIED)
      context->writeAuditLog(L"AI", false, 0, L"Access denied on changing AI memory entry [%u]", entryId);
   return AIMemoryErrorResponse(context, rcc, errorMessage);
}

int H_AIMemoryDelete(Context *context)
{
   uint32_t entryId = ReadEntryId(context);
   uint32_t rcc = DeleteAIMemoryEntry(entryId, false, context->getUserId());
   if (rcc == RCC_SUCCESS)
   {
      context->writeAuditLog(L"AI", true, 0, L"AI memory entry [%u] deleted", entryId);
      // Nothing is left to read back, so success has no body, unlike creating and changing.
      return 204;
   }
   if (rcc == RCC_ACCESS_DENIED)
      context->writeAuditLog(L"AI", false, 0, L"Access denied on deleting AI memory entry [%u]", entryId);
   // Deleting yields no reason text, and the empty string leaves the row's text in place.
   return AIMemoryErrorResponse(context, rcc, std::string());
}
