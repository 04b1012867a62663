// Users read, create, change and delete the AI assistant's memory entries
// as the memory service allows them; these handlers map fields and audit.
#include "ai-memory-requests.h"

#include "ovcore-ai-memory.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <string>

namespace
{
// The UTF-8 text of a field, or none when the request lacks it.
bool OptionalUtf8(const OVCPMessage &request, uint32_t fieldId, std::string *text)
{
   // Null means the field is absent: the result is false and the caller's string stays as it was.
   // A field that is present but empty gives true and an empty string, which lets a change request
   // clear a text.
   char *value = request.getFieldAsUtf8String(fieldId);
   if (value == nullptr)
      return false;
   *text = value;
   // The assignment above copied the characters into the std::string, so the buffer can go.
   MemFree(value);
   return true;
}
} // namespace

void HandleGetAiMemory(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FillAIMemoryListMessage(&response, session.getUserId());
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleModifyAiMemoryEntry(ClientSession &session, const OVCPMessage &request)
{
   std::string title, content, errorText;
   // The two flags matter just for a change, where they decide which members are sent. On creation
   // they are ignored, and a missing title or content is passed as an empty string.
   bool hasTitle = OptionalUtf8(request, VID_TITLE, &title);
   bool hasContent = OptionalUtf8(request, VID_MESSAGE, &content);
   uint32_t requestedId = request.getFieldAsUInt32(VID_RECORD_ID);
   // A change keeps this ID, while creation overwrites it through the pointer. With a requested ID
   // of 0 and a new entry 41, the reply and the audit record name 41; requestedId stays 0 and
   // selects the word "created".
   uint32_t entryId = requestedId;
   uint32_t rcc;
   if (requestedId != 0)
   {
      // Only fields the request carries become members, so the service can tell an unmentioned
      // field from one set to empty or false.
      json_t *changes = json_object();
      if (hasTitle)
         json_object_set_new(changes, "title", json_string(title.c_str()));
      if (hasContent)
         json_object_set_new(changes, "content", json_string(content.c_str()));
      if (request.isFieldExist(VID_LOCKED))
         json_object_set_new(changes, "locked", json_boolean(request.getFieldAsBoolean(VID_LOCKED)));
      rcc = ModifyAIMemoryEntry(requestedId, changes, false, session.getUserId(), &errorText);
      // The set_new calls handed their values over to the object, so this one release frees the
      // whole document.
      json_decref(changes);
   }
   else
   {
      int16_t scope = request.getFieldAsInt16(VID_AI_MEMORY_SCOPE);
      // The scope is signed, so both ends are tested, and this must come before the cast to the
      // enum. The early return replies by itself and skips the audit.
      if ((scope < AI_MEMORY_SCOPE_GLOBAL) || (scope > AI_MEMORY_SCOPE_OBJECT))
      {
         session.sendResult(request.getId(), RCC_INVALID_ARGUMENT);
         return;
      }
      rcc = CreateAIMemoryEntry(static_cast<AIMemoryScope>(scope), request.getFieldAsUInt32(VID_AI_MEMORY_SCOPE_ID), title.c_str(),
                                content.c_str(), request.getFieldAsBoolean(VID_LOCKED), false, session.getUserId(), &entryId, &errorText);
   }

   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
   {
      response.setField(VID_RECORD_ID, entryId);
      session.writeAuditLog(L"AI", true, 0, L"AI memory entry [%u] %ls", entryId, (requestedId != 0) ? L"modified" : L"created");
   }
   else
   {
      if (!errorText.empty())
         response.setFieldFromUtf8String(VID_ERROR_TEXT, errorText.c_str());
      // Other failures are returned without an audit record. A refused creation is logged with ID
      // 0, since no entry exists.
      if (rcc == RCC_ACCESS_DENIED)
         session.writeAuditLog(L"AI", false, 0, L"Access denied on changing AI memory entry [%u]", requestedId);
   }
   session.sendMessage(response);
}

void HandleDeleteAiMemoryEntry(ClientSession &session, const OVCPMessage &request)
{
   uint32_t entryId = request.getFieldAsUInt32(VID_RECORD_ID);
   // The service decides whether this user may delete the entry. Success and denial are audited;
   // other failures are just returned.
   uint32_t rcc = DeleteAIMemoryEntry(entryId, false, session.getUserId());
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"AI", true, 0, L"AI memory entry [%u] deleted", entryId);
   else if (rcc == RCC_ACCESS_DENIED)
      session.writeAuditLog(L"AI", false, 0, L"Access denied on deleting AI memory entry [%u]", entryId);
   session.sendResult(request.getId(), rcc);
}
