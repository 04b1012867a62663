// The four credentials of a login (password, certificate, single sign-on
// ticket, authentication token), each ending in AuthenticateUser, and the
// back-off that slows repeated failures of one address and name.
#include "ovcore-security-auth.h"
#include "ovcore-security-cas.h"
#include "ovcore-security-login-backoff.h"
#include "ovcore-security-passwords.h"
#include "ovcore-security-tokens.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions-login.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrandom.h>
#include <ovrcc.h>

#include <cstring>

namespace
{
enum AuthType
{
   AUTH_TYPE_PASSWORD = 0,
   AUTH_TYPE_CERTIFICATE = 1,
   AUTH_TYPE_SSO_TICKET = 2,
   AUTH_TYPE_TOKEN = 3
};
} // namespace

uint32_t ClientSession::authenticateInto(const wchar_t *login, const char *credential, size_t signatureLength, X509 *certificate,
                                         bool ssoAuth, LoginInfo *loginInfo)
{
   uint32_t userId = 0xFFFFFFFF;
   uint64_t systemRights = 0;
   uint32_t graceLogins = 0;
   uint32_t rcc = AuthenticateUser(login, credential, signatureLength, certificate, m_challenge, &userId, &systemRights,
                                   &loginInfo->changePassword, &loginInfo->intruderLockout, &loginInfo->closeOtherSessions, ssoAuth,
                                   &graceLogins, &loginInfo->radiusChallenge);
   loginInfo->graceLogins = static_cast<int32_t>(graceLogins);
   // A challenge names the user whose answer is awaited; rights come only
   // with an accepted login.
   if ((rcc == RCC_SUCCESS) || (rcc == RCC_RADIUS_CHALLENGE))
      m_userId = userId;
   if (rcc == RCC_SUCCESS)
      m_systemAccessRights = systemRights;
   return rcc;
}

uint32_t ClientSession::authenticateUserByPassword(const OVCPMessage &request, LoginInfo *loginInfo)
{
   request.getFieldAsString(VID_LOGIN_NAME, loginInfo->loginName, 64);
   char password[PASSWORD_FIELD_BUFFER_SIZE];
   request.getFieldAsUtf8String(VID_PASSWORD, password, sizeof(password));
   uint32_t rcc = authenticateInto(loginInfo->loginName, password, 0, nullptr, false, loginInfo);
   explicit_bzero(password, sizeof(password));
   if (rcc == RCC_RADIUS_CHALLENGE)
   {
      loginInfo->radiusChallengePending = true;
      debugPrintf(4, L"RADIUS Access-Challenge received for user %ls (reply-message: \"%hs\")", loginInfo->loginName,
                  loginInfo->radiusChallenge.replyMessage);
   }
   return rcc;
}

// The signature covers the challenge, which is drawn anew after every
// attempt, so that a captured signature cannot be played back.
uint32_t ClientSession::authenticateUserByCertificate(const OVCPMessage &request, LoginInfo *loginInfo)
{
   request.getFieldAsString(VID_LOGIN_NAME, loginInfo->loginName, 64);
   uint32_t rcc = WithLoginCertificate(request,
                                       [this, loginInfo](X509 *certificate, const uint8_t *signature, size_t signatureLength)
                                       {
                                          return authenticateInto(loginInfo->loginName, reinterpret_cast<const char *>(signature),
                                                                  signatureLength, certificate, false, loginInfo);
                                       });
   GenerateRandomBytes(m_challenge, sizeof(m_challenge));
   return rcc;
}

uint32_t ClientSession::authenticateUserBySSOTicket(const OVCPMessage &request, LoginInfo *loginInfo)
{
   request.getFieldAsString(VID_LOGIN_NAME, loginInfo->loginName, 64);
   char ticket[1024];
   request.getFieldAsMBString(VID_PASSWORD, ticket, sizeof(ticket));
   bool valid = CASValidateTicket(ticket, loginInfo->loginName);
   explicit_bzero(ticket, sizeof(ticket));
   if (!valid)
   {
      debugPrintf(5, L"SSO ticket is invalid");
      return RCC_ACCESS_DENIED;
   }
   debugPrintf(5, L"SSO ticket is valid, login name %ls", loginInfo->loginName);
   return authenticateInto(loginInfo->loginName, nullptr, 0, nullptr, true, loginInfo);
}

uint32_t ClientSession::authenticateUserByToken(const OVCPMessage &request, LoginInfo *loginInfo)
{
   wchar_t text[64];
   request.getFieldAsString(VID_LOGIN_NAME, text, 64);
   UserAuthenticationToken token = UserAuthenticationToken::parseW(text);
   explicit_bzero(text, sizeof(text));
   static const uint8_t zero[AUTH_TOKEN_SIZE] = {};
   if (memcmp(token.value, zero, AUTH_TOKEN_SIZE) == 0)
   {
      debugPrintf(5, L"Provided authentication token has invalid format");
      return RCC_ACCESS_DENIED;
   }
   uint32_t userId;
   AuthenticationTokenType type;
   bool valid = ConsumeAuthenticationToken(token, &userId, &type);
   explicit_bzero(token.value, sizeof(token.value));
   if (!valid)
   {
      debugPrintf(5, L"Provided authentication token is invalid");
      return RCC_ACCESS_DENIED;
   }
   if (type == TOKEN_TYPE_SINGLE_USE)
      debugPrintf(5, L"Single-use authentication token consumed");
   if (ResolveUserId(userId, loginInfo->loginName, false)[0] == 0)
   {
      debugPrintf(5, L"Provided authentication token is valid but associated login is not");
      return RCC_ACCESS_DENIED;
   }
   debugPrintf(5, L"Authentication token is valid, login name %ls", loginInfo->loginName);
   uint32_t rcc = authenticateInto(loginInfo->loginName, nullptr, 0, nullptr, true, loginInfo);
   loginInfo->tokenLogin = (type == TOKEN_TYPE_PERSISTENT) || (type == TOKEN_TYPE_SERVICE);
   if (type != TOKEN_TYPE_EPHEMERAL)
      loginInfo->closeOtherSessions = false;
   return rcc;
}

// The back-off is keyed by the address that connected: a web client's
// reported address is the client's word, and would let it pick its key.
// A token login has no name of its own to key on, so its failures count
// for the address. An attempt the back-off refuses is checked by nothing
// and audited by nobody: it costs the server no more than its reply.
uint32_t ClientSession::authenticateWithBackoff(const OVCPMessage &request, int authType, LoginInfo *loginInfo)
{
   wchar_t name[64] = L"";
   if (authType != AUTH_TYPE_TOKEN)
      request.getFieldAsString(VID_LOGIN_NAME, name, 64);
   uint32_t wait = AdmitLoginAttempt(m_clientAddress, name);
   if (wait > 0)
   {
      debugPrintf(4, L"Login refused for %u more milliseconds after failed attempts", wait);
      loginInfo->refusedByBackoff = true;
      return RCC_ACCESS_DENIED;
   }

   uint32_t rcc;
   switch (authType)
   {
   case AUTH_TYPE_PASSWORD:
      rcc = authenticateUserByPassword(request, loginInfo);
      break;
   case AUTH_TYPE_CERTIFICATE:
      rcc = authenticateUserByCertificate(request, loginInfo);
      break;
   case AUTH_TYPE_SSO_TICKET:
      rcc = authenticateUserBySSOTicket(request, loginInfo);
      break;
   case AUTH_TYPE_TOKEN:
      rcc = authenticateUserByToken(request, loginInfo);
      break;
   default:
      WithdrawLoginAttempt(m_clientAddress, name);
      return RCC_UNSUPPORTED_AUTH_TYPE;
   }
   if (rcc == RCC_SUCCESS)
      RecordLoginSuccess(m_clientAddress, name);
   else if (rcc == RCC_RADIUS_CHALLENGE)
      WithdrawLoginAttempt(m_clientAddress, name);
   return rcc;
}
