// What a login records on a user: failed attempts and the intruder lockout,
// the reset after a success, the last login time and spent grace logins.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

// The system user cannot be locked out: a lockout would leave a server
// whose only administrator it is without one. Its failures still count, so
// that the connection's back-off slows a guesser down.
void User::increaseAuthFailures()
{
   m_authFailures++;
   int32_t threshold = ConfigReadInt(L"Server.Security.IntruderLockoutThreshold", 0);
   if ((threshold > 0) && (m_authFailures >= threshold) && (m_id != 0))
   {
      m_disabledUntil = time(nullptr) + static_cast<time_t>(ConfigReadInt(L"Server.Security.IntruderLockoutTime", 30)) * 60;
      m_flags |= UF_DISABLED | UF_INTRUDER_LOCKOUT;
   }
   setModified();
   AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, m_id, this);
}

void User::resetAuthFailures()
{
   m_authFailures = 0;
   setModified();
}

void User::updateLastLogin()
{
   m_lastLogin = time(nullptr);
   setModified();
}

bool User::spendGraceLogin()
{
   if (m_graceLogins <= 0)
      return false;
   m_graceLogins--;
   setModified();
   return true;
}
