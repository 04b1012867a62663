// The second step of a login: a challenge of the two-factor method the user
// chose, then the code; or the answer to a RADIUS Access-Challenge. The
// response ends the login in progress whatever its outcome, so that each
// guess of a code costs a whole login, and wrong answers slow down their
// address and name like wrong passwords.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-2fa.h"
#include "ovcore-security-login-backoff.h"
#include "ovcore-security-radius.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions-login.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <string>
#include <vector>

namespace
{
constexpr uint32_t NO_USER = 0xFFFFFFFF;

const wchar_t *RadiusFailureText(int result)
{
   switch (result)
   {
   case RADIUS_RESULT_TIMEOUT:
      return L"timed out";
   case RADIUS_RESULT_REJECT:
      return L"rejected by server";
   default:
      return L"failed";
   }
}
} // namespace

bool ClientSession::isSecondStepDue() const
{
   return (m_loginInfo != nullptr) && (m_userId != NO_USER) && !isAuthenticated();
}

void ClientSession::prepare2FAChallenge(const OVCPMessage &request)
{
   if (!isSecondStepDue() || m_loginInfo->radiusChallengePending)
   {
      sendResult(request.getId(), RCC_OUT_OF_STATE_REQUEST);
      return;
   }
   wchar_t method[64];
   request.getFieldAsString(VID_2FA_METHOD, method, 64);
   m_loginInfo->twoFactorToken.reset();
   m_loginInfo->twoFactorToken = Prepare2FAChallenge(method, m_userId);
   const TwoFactorAuthenticationToken *token = m_loginInfo->twoFactorToken.get();
   if (token == nullptr)
   {
      debugPrintf(4, L"Two-factor challenge for method \"%ls\" could not be prepared", method);
      sendResult(request.getId(), RCC_2FA_CHALLENGE_FAILED);
      return;
   }

   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (token->getChallenge() != nullptr)
      reply.setField(VID_CHALLENGE, token->getChallenge());
   if (token->getQRText() != nullptr)
      reply.setField(VID_2FA_QR_TEXT, token->getQRText());
   int32_t timeout = ConfigReadInt(L"Server.Security.2FA.TokenTimeout", 120);
   if (timeout > 0)
      reply.setField(VID_TIMEOUT, timeout);
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   sendMessage(reply);
}

void ClientSession::validate2FAResponse(const OVCPMessage &request)
{
   if (!isSecondStepDue())
   {
      sendResult(request.getId(), RCC_OUT_OF_STATE_REQUEST);
      return;
   }

   // A refused answer is checked by nothing, and ends the login as a wrong one does.
   std::wstring backoffName = SecondFactorBackoffName(m_loginInfo->loginName);
   uint32_t wait = AdmitLoginAttempt(m_clientAddress, backoffName.c_str());
   if (wait > 0)
   {
      debugPrintf(4, L"Second login step refused for %u more milliseconds after failed attempts", wait);
      m_loginInfo.reset();
      m_userId = NO_USER;
      sendResult(request.getId(), RCC_2FA_FAILED);
      return;
   }

   wchar_t response[1024];
   request.getFieldAsString(VID_2FA_RESPONSE, response, 1024);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t rcc = m_loginInfo->radiusChallengePending ? answerRadiusChallenge(request, response, &reply)
                                                      : answerTwoFactorChallenge(request, response, &reply);
   explicit_bzero(response, sizeof(response));
   m_loginInfo.reset();

   if (rcc == RCC_SUCCESS)
      RecordLoginSuccess(m_clientAddress, backoffName.c_str());
   reply.setField(VID_RCC, rcc);
   sendMessage(reply);
}

uint32_t ClientSession::answerRadiusChallenge(const OVCPMessage &request, const wchar_t *response, OVCPMessage *reply)
{
   const wchar_t *loginName = m_loginInfo->loginName;
   int result = RadiusChallengeResponse(loginName, response, &m_loginInfo->radiusChallenge);
   if (result != RADIUS_RESULT_ACCEPT)
   {
      writeAuditLog(L"SECURITY", false, 0, L"User \"%ls\" RADIUS challenge-response %ls (result=%d, client info: %ls)", loginName,
                    RadiusFailureText(result), result, m_clientInfo);
      m_userId = NO_USER;
      return RCC_ACCESS_DENIED;
   }

   wchar_t validatedName[64];
   uint64_t systemRights = 0;
   uint32_t rcc = RCC_SUCCESS;
   if (!ValidateUserId(m_userId, validatedName, &systemRights, &rcc))
   {
      writeAuditLog(L"SECURITY", false, 0,
                    L"User \"%ls\" RADIUS challenge-response succeeded but account validation failed with error code %u (client info: %ls)",
                    loginName, rcc, m_clientInfo);
      m_userId = NO_USER;
      return rcc;
   }
   m_systemAccessRights = systemRights;
   m_loginInfo->closeOtherSessions = IsCloseOtherSessionsRequested(m_userId);
   rcc = finalizeLogin(request, reply);
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SECURITY", true, 0, L"User \"%ls\" successfully authenticated via RADIUS challenge-response (client info: %ls)",
                    loginName, m_clientInfo);
   else
      writeAuditLog(L"SECURITY", false, 0,
                    L"User \"%ls\" RADIUS challenge-response succeeded but finalize login failed with error code %u (client info: %ls)",
                    loginName, rcc, m_clientInfo);
   return rcc;
}

uint32_t ClientSession::answerTwoFactorChallenge(const OVCPMessage &request, const wchar_t *response, OVCPMessage *reply)
{
   const wchar_t *loginName = m_loginInfo->loginName;
   std::vector<uint8_t> deviceToken;
   if (!Validate2FAResponse(m_loginInfo->twoFactorToken.get(), response, m_userId, &deviceToken))
   {
      writeAuditLog(L"SECURITY", false, 0, L"User \"%ls\" 2FA response validation failed (client info: %ls)", loginName, m_clientInfo);
      m_userId = NO_USER;
      return RCC_2FA_FAILED;
   }
   uint32_t rcc = finalizeLogin(request, reply);
   if (rcc != RCC_SUCCESS)
      writeAuditLog(L"SECURITY", false, 0, L"User \"%ls\" 2FA response validation failed with error code %u (client info: %ls)", loginName,
                    rcc, m_clientInfo);
   else if (!deviceToken.empty())
      reply->setField(VID_TRUSTED_DEVICE_TOKEN, deviceToken.data(), deviceToken.size());
   return rcc;
}
