// Authentication tokens through a session: a user issues and lists tokens
// of its own, and with the right to manage users those of others; a token
// is revoked by its owner or by a user manager.
#include "ovcore-security-system-rights.h"
#include "ovcore-security-tokens.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <cstring>
#include <ctime>
#include <cwchar>
#include <memory>

namespace
{
constexpr size_t MAX_DESCRIPTION_LENGTH = 127;
constexpr int64_t LAST_32BIT_TIME = 2147483647;
constexpr uint32_t DESCRIPTOR_BASE = 0x10000000;
constexpr uint32_t TOKEN_TEXT_FIELD = 0x10000004;

std::wstring UserName(uint32_t id)
{
   wchar_t name[64];
   return ResolveUserId(id, name, true);
}

// "" when the field is absent; nothing when it is too long.
bool ReadDescription(const OVCPMessage &request, std::wstring *description)
{
   wchar_t *text = request.getFieldAsString(VID_DESCRIPTION);
   *description = (text != nullptr) ? text : L"";
   MemFree(text);
   return description->size() <= MAX_DESCRIPTION_LENGTH;
}

// The target of a token request: the user named, or the session's own.
uint32_t TargetUser(const OVCPMessage &request, uint32_t ownUser)
{
   uint32_t target = request.getFieldAsUInt32(VID_USER_ID);
   return (target == 0) ? ownUser : target;
}
} // namespace

void ClientSession::issueAuthToken(const OVCPMessage &request)
{
   uint32_t target = TargetUser(request, m_userId);
   if ((target != m_userId) && !hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS))
   {
      writeAuditLog(L"SECURITY", false, 0, L"Access denied on issuing authentication token for user %ls [%u]", UserName(target).c_str(), target);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   bool persistent = request.getFieldAsBoolean(VID_TOKEN_PERSISTENT);
   bool singleUse = request.getFieldAsBoolean(VID_TOKEN_SINGLE_USE);
   uint32_t validity = request.getFieldAsUInt32(VID_TOKEN_VALIDITY_TIME);
   std::wstring description;
   bool descriptionFits = ReadDescription(request, &description);
   const wchar_t *refusal = nullptr;
   if (persistent && singleUse)
      refusal = L"single-use token cannot be persistent";
   else if (validity == 0)
      refusal = L"validity time is zero";
   else if (persistent && (static_cast<int64_t>(time(nullptr)) + validity > LAST_32BIT_TIME))
      refusal = L"persistent token expiration time is beyond 2038-01-19T03:14:07Z";
   if (refusal != nullptr)
   {
      debugPrintf(4, L"issueAuthToken: rejected request for user [%u] (%ls)", target, refusal);
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   if (!descriptionFits)
   {
      debugPrintf(4, L"issueAuthToken: rejected request for user [%u] (description is longer than %d characters)", target,
                  static_cast<int>(MAX_DESCRIPTION_LENGTH));
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }

   AuthenticationTokenType type = persistent ? TOKEN_TYPE_PERSISTENT
                                  : singleUse ? TOKEN_TYPE_SINGLE_USE
                                  : ((target == m_userId) && ((getFlags() & CS_FLAG_TOKEN_LOGIN) != 0)) ? TOKEN_TYPE_SERVICE
                                                                                                     : TOKEN_TYPE_EPHEMERAL;
   std::shared_ptr<AuthenticationTokenDescriptor> token = IssueAuthenticationToken(target, validity, type, description.c_str(), 0);
   if (token == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_USER_ID);
      return;
   }

   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   token->fillMessage(&reply, DESCRIPTOR_BASE);
   wchar_t text[AUTH_TOKEN_TEXT_SIZE];
   reply.setField(TOKEN_TEXT_FIELD, token->token.toStringW(text));
   explicit_bzero(text, sizeof(text));
   explicit_bzero(token->token.value, sizeof(token->token.value));
   if (target != m_userId)
      writeAuditLog(L"SECURITY", true, 0, L"Issued %ls authentication token for user %ls [%u] (description: %ls)", AuthenticationTokenTypeName(type),
                    UserName(target).c_str(), target, description.c_str());
   else if ((type == TOKEN_TYPE_PERSISTENT) || (type == TOKEN_TYPE_SINGLE_USE))
      writeAuditLog(L"SECURITY", true, 0, L"Issued %ls authentication token for itself (description: %ls)", AuthenticationTokenTypeName(type),
                    description.c_str());
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   sendMessage(reply);
}

void ClientSession::getAuthTokens(const OVCPMessage &request)
{
   uint32_t target = TargetUser(request, m_userId);
   if ((target != m_userId) && !hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS))
   {
      writeAuditLog(L"SECURITY", false, 0, L"Access denied on reading list of authentication tokens for user %ls [%u]", UserName(target).c_str(),
                    target);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   AuthenticationTokensToMessage(target, &reply);
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   sendMessage(reply);
}

void ClientSession::revokeAuthToken(const OVCPMessage &request)
{
   uint32_t tokenId = request.getFieldAsUInt32(VID_TOKEN_ID);
   uint32_t owner = hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS) ? 0 : m_userId.load();
   uint32_t rcc = RevokeAuthenticationToken(tokenId, owner);
   if (rcc == RCC_ACCESS_DENIED)
      writeAuditLog(L"SECURITY", false, 0, L"Access denied on revoking authentication token [%u]", tokenId);
   else if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SECURITY", true, 0, L"Revoked authentication token [%u]", tokenId);
   sendResult(request.getId(), rcc);
}
