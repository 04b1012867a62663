// The client's requests on user variables: its own user's, or with the user management right any
// user's, and the copy or move of variables between users.
#include "user-variable-requests.h"

#include "ovcore-security-passwords.h"
#include "ovcore-sessions.h"
#include "user-management-right.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <map>
#include <string>

// Answers the requests to read, set, delete, list and copy user variables. The first four let
// TargetUser settle whose variables are meant and touch the storage only when it agrees; copying
// spans two users and demands the user management right outright. Each handler sends one reply
// under the request's id, refusals included, and passes on the result code of the storage call.
#define MAX_VARIABLE_PATTERN_LENGTH 128

namespace
{
// Whose variables the request means: the own user's unless VID_USER_ID
// names another, which takes the user management right.
bool TargetUser(const ClientSession &session, const OVCPMessage &request, uint32_t *userId)
{
   *userId = request.isFieldExist(VID_USER_ID) ? request.getFieldAsUInt32(VID_USER_ID) : session.getUserId();
   // The id is written even when the answer is false, so callers must test the result before using
   // it. User 5 may name 5 in VID_USER_ID without the right, but needs it to name 7.
   return *userId == session.getUserId() || MayManageUsers(session);
}

// Turns a null from the message into an empty string and frees the message's copy. In the calls
// below the returned temporary lives until the full expression ends, so its c_str() stays valid
// for the storage call.
std::wstring TextField(const OVCPMessage &request, uint32_t fieldId)
{
   wchar_t *text = request.getFieldAsString(fieldId);
   std::wstring value = (text != nullptr) ? text : L"";
   MemFree(text);
   return value;
}
} // namespace

void HandleGetUserVariable(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t userId;
   std::wstring value;
   uint32_t rcc =
       TargetUser(session, request, &userId) ? GetUserVariable(userId, TextField(request, VID_NAME).c_str(), &value) : RCC_ACCESS_DENIED;
   response.setField(VID_RCC, rcc);
   // VID_VALUE goes out only on success, so a client has to look at VID_RCC first.
   if (rcc == RCC_SUCCESS)
      response.setField(VID_VALUE, value.c_str());
   session.sendMessage(response);
}

void HandleSetUserVariable(ClientSession &session, const OVCPMessage &request)
{
   uint32_t userId;
   if (!TargetUser(session, request, &userId))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // Taken as a raw pointer, not through TextField, so that a null value reaches SetUserVariable
   // as null and not as empty text. The buffer has to outlive that call and is freed right after
   // it.
   wchar_t *value = request.getFieldAsString(VID_VALUE);
   uint32_t rcc = SetUserVariable(userId, TextField(request, VID_NAME).c_str(), value);
   MemFree(value);
   session.sendResult(request.getId(), rcc);
}

void HandleDeleteUserVariable(ClientSession &session, const OVCPMessage &request)
{
   uint32_t userId;
   uint32_t rcc =
       TargetUser(session, request, &userId) ? DeleteUserVariable(userId, TextField(request, VID_NAME).c_str()) : RCC_ACCESS_DENIED;
   session.sendResult(request.getId(), rcc);
}

void HandleEnumUserVariables(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t userId;
   std::map<std::wstring, std::wstring> variables;
   uint32_t rcc = TargetUser(session, request, &userId)
                      ? EnumerateUserVariables(userId, TextField(request, VID_SEARCH_QUERY).c_str(), &variables)
                      : RCC_ACCESS_DENIED;
   response.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
   {
      response.setField(VID_NUM_VARIABLES, static_cast<uint32_t>(variables.size()));
      // Each variable takes two fields, name then value, in the name order of the map. Three
      // variables fill VID_LIST_BASE to VID_LIST_BASE + 5.
      uint32_t fieldId = VID_LIST_BASE;
      for (const auto &[name, value] : variables)
      {
         response.setField(fieldId++, name.c_str());
         response.setField(fieldId++, value.c_str());
      }
   }
   session.sendMessage(response);
}

void HandleCopyUserVariable(ClientSession &session, const OVCPMessage &request)
{
   // Required even if source and destination are both the session's own user. Unlike the handlers
   // above, this one also records the refusal in the audit log.
   if (!MayManageUsers(session))
   {
      session.writeAuditLog(L"SECURITY", false, 0, L"Access denied on copy user variable");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // Only the source falls back to the session's own user; the destination is read as the message
   // gives it.
   uint32_t sourceUserId = request.isFieldExist(VID_USER_ID) ? request.getFieldAsUInt32(VID_USER_ID) : session.getUserId();
   uint32_t destinationUserId = request.getFieldAsUInt32(VID_DST_USER_ID);
   bool move = request.getFieldAsBoolean(VID_MOVE_FLAG);
   wchar_t pattern[MAX_VARIABLE_PATTERN_LENGTH];
   // The buffer has room for 127 characters and the terminator.
   request.getFieldAsString(VID_NAME, pattern, MAX_VARIABLE_PATTERN_LENGTH);
   // The callback writes one audit record per call, with the variable's name. It captures locals
   // by reference, so it may run only while CopyUserVariables has not returned.
   uint32_t rcc = CopyUserVariables(sourceUserId, destinationUserId, pattern, move,
                                    [&](const wchar_t *name)
                                    {
                                       session.writeAuditLog(L"SECURITY", true, 0, L"User variable %ls %ls from [%u] to [%u]", name,
                                                             move ? L"moved" : L"copied", sourceUserId, destinationUserId);
                                    });
   session.sendResult(request.getId(), rcc);
}
