// The end of a login once its credential is accepted: a login that must
// change its password spends a grace login, then the session becomes
// authenticated under its user and the login reply names the user and the
// session. The module and hook-script checks and the server's settings in
// the reply come with the full completion.
#include "ovcore-security-auth.h"
#include "ovcore-sessions-login.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <cwchar>

uint32_t ClientSession::finalizeLogin(const OVCPMessage &, OVCPMessage *reply)
{
   if (m_userId == 0xFFFFFFFF)
      return RCC_ACCESS_DENIED;
   const LoginInfo *loginInfo = m_loginInfo.get();
   if (loginInfo != nullptr)
      wcslcpy(m_loginName, loginInfo->loginName, sizeof(m_loginName) / sizeof(wchar_t));
   bool changePassword = (loginInfo != nullptr) && loginInfo->changePassword;

   uint32_t rcc = RCC_SUCCESS;
   if (changePassword)
   {
      uint32_t graceLogins;
      rcc = SpendGraceLogin(m_userId, &graceLogins);
      if (rcc == RCC_SUCCESS)
         m_loginInfo->graceLogins = static_cast<int32_t>(graceLogins);
   }
   if (rcc != RCC_SUCCESS)
   {
      writeAuditLog(L"SECURITY", false, 0, L"User \"%ls\" login failed with error code %u (client info: %ls)", m_loginName, rcc, m_clientInfo);
      if (loginInfo->intruderLockout)
         writeAuditLog(L"SECURITY", false, 0, L"User account \"%ls\" temporary disabled due to excess count of failed authentication attempts",
                       m_loginName);
      m_userId = 0xFFFFFFFF;
      return rcc;
   }

   if ((loginInfo != nullptr) && loginInfo->tokenLogin)
      setFlag(CS_FLAG_TOKEN_LOGIN);
   setFlag(CS_FLAG_AUTHENTICATED);
   swprintf(m_sessionName, sizeof(m_sessionName) / sizeof(wchar_t), L"%ls@%ls", m_loginName, m_workstation);
   m_loginTime = time(nullptr);
   reply->setField(VID_USER_SYS_RIGHTS, m_systemAccessRights);
   reply->setField(VID_USER_ID, m_userId.load());
   reply->setField(VID_USER_NAME, m_loginName);
   reply->setField(VID_SESSION_ID, static_cast<uint32_t>(m_id));
   reply->setField(VID_LOGIN_USER_STATE, static_cast<int16_t>(changePassword ? 1 : 0));
   debugPrintf(3, L"User %ls authenticated", m_loginName);
   writeAuditLog(L"SECURITY", true, 0, L"User \"%ls\" logged in (language: %ls; client info: %ls)", m_loginName, m_language, m_clientInfo);
   if ((loginInfo != nullptr) && loginInfo->closeOtherSessions)
      CloseOtherSessions(m_userId, m_id);
   return RCC_SUCCESS;
}
