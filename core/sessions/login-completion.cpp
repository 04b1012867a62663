// The end of a login once its credential is accepted: the session becomes
// authenticated under its user and the login reply names the user and the
// session. The module and hook-script checks, grace logins and the server's
// settings in the reply come with the full completion.
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <cwchar>

uint32_t ClientSession::finalizeLogin(const OVCPMessage &, OVCPMessage *reply)
{
   if (m_userId == 0xFFFFFFFF)
      return RCC_ACCESS_DENIED;
   setFlag(CS_FLAG_AUTHENTICATED);
   swprintf(m_sessionName, sizeof(m_sessionName) / sizeof(wchar_t), L"%ls@%ls", m_loginName, m_workstation);
   m_loginTime = time(nullptr);
   reply->setField(VID_USER_SYS_RIGHTS, m_systemAccessRights);
   reply->setField(VID_USER_ID, m_userId.load());
   reply->setField(VID_USER_NAME, m_loginName);
   reply->setField(VID_SESSION_ID, static_cast<uint32_t>(m_id));
   debugPrintf(3, L"User %ls authenticated", m_loginName);
   return RCC_SUCCESS;
}
