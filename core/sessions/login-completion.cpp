// The end of a login once its credential is accepted, in a fixed order: the
// modules and the login hook have their say, a login that must change its
// password spends a grace login, and a refusal is audited; otherwise the
// session becomes authenticated, the reply is filled and carries a
// short-lived reconnect token, the login is audited and the user's other
// sessions close when the user asked for that.
#include "ovcore-security-auth.h"
#include "ovcore-security-tokens.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions-login.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <cstring>
#include <cwchar>
#include <memory>

namespace
{
constexpr uint32_t RECONNECT_TOKEN_VALIDITY = 300;
}

uint32_t ClientSession::finalizeLogin(const OVCPMessage &request, OVCPMessage *reply)
{
   if (m_userId == 0xFFFFFFFF)
      return RCC_ACCESS_DENIED;
   LoginInfo *loginInfo = m_loginInfo.get();
   if (loginInfo != nullptr)
      wcslcpy(m_loginName, loginInfo->loginName, sizeof(m_loginName) / sizeof(wchar_t));

   uint32_t rcc = runLoginHook(checkLoginWithModules(request));
   if ((rcc == RCC_SUCCESS) && (loginInfo != nullptr) && loginInfo->changePassword)
   {
      uint32_t graceLogins = 0;
      rcc = SpendGraceLogin(m_userId, &graceLogins);
      if (rcc == RCC_SUCCESS)
         loginInfo->graceLogins = static_cast<int32_t>(graceLogins);
   }
   if (rcc != RCC_SUCCESS)
   {
      writeAuditLog(L"SECURITY", false, 0, L"User \"%ls\" login failed with error code %u (client info: %ls)", m_loginName, rcc, m_clientInfo);
      if ((loginInfo != nullptr) && loginInfo->intruderLockout)
         writeAuditLog(L"SECURITY", false, 0, L"User account \"%ls\" temporary disabled due to excess count of failed authentication attempts",
                       m_loginName);
      m_userId = 0xFFFFFFFF;
      return rcc;
   }

   setFlag(CS_FLAG_AUTHENTICATED);
   swprintf(m_sessionName, sizeof(m_sessionName) / sizeof(wchar_t), L"%ls@%ls", m_loginName, m_workstation);
   m_loginTime = time(nullptr);
   fillLoginReply(request, reply);
   debugPrintf(3, L"User %ls authenticated (language=%ls clientInfo=\"%ls\")", m_sessionName, m_language, m_clientInfo);
   writeAuditLog(L"SECURITY", true, 0, L"User \"%ls\" logged in (language: %ls; client info: %ls)", m_loginName, m_language, m_clientInfo);
   if ((loginInfo != nullptr) && loginInfo->tokenLogin)
      setFlag(CS_FLAG_TOKEN_LOGIN);
   addReconnectToken(reply);
   if ((loginInfo != nullptr) && loginInfo->closeOtherSessions)
   {
      debugPrintf(5, L"Closing other sessions for user %ls", m_loginName);
      CloseOtherSessions(m_userId, m_id);
   }
   return RCC_SUCCESS;
}

// A session that came in on a persistent or service token reconnects with
// a service token, so that it keeps the standing of its original login.
void ClientSession::addReconnectToken(OVCPMessage *reply)
{
   AuthenticationTokenType type = ((getFlags() & CS_FLAG_TOKEN_LOGIN) != 0) ? TOKEN_TYPE_SERVICE : TOKEN_TYPE_EPHEMERAL;
   std::shared_ptr<AuthenticationTokenDescriptor> token = IssueAuthenticationToken(m_userId, RECONNECT_TOKEN_VALIDITY, type, nullptr, 0);
   if (token == nullptr)
   {
      debugPrintf(4, L"Cannot issue reconnect authentication token for user [%u]", m_userId.load());
      return;
   }
   wchar_t text[AUTH_TOKEN_TEXT_SIZE];
   reply->setField(VID_AUTH_TOKEN, token->token.toStringW(text));
   explicit_bzero(text, sizeof(text));
   explicit_bzero(token->token.value, sizeof(token->token.value));
}
