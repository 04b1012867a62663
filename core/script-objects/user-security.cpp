// The security context of scripts run for a user, by a client session or the scheduler: the
// user's system rights and object access rights decide, and the script's audit records carry the
// session, or the user alone without one.
#include "ovcore-script-objects-security.h"

#include "ovcore-objects-netobj.h"
#include "ovcore-security-audit.h"
#include "ovcore-security-users.h"

#include <ovlog.h>

static constexpr int32_t OBJECT_RIGHTS = 0;
static constexpr int32_t SYSTEM_RIGHTS = 1;

OVSL_UserSecurityContext::OVSL_UserSecurityContext(uint32_t userId, const wchar_t *workstation, uint32_t sessionId)
    : m_userId(userId), m_hasSession(true), m_workstation(workstation), m_sessionId(sessionId)
{
}

OVSL_UserSecurityContext::OVSL_UserSecurityContext(uint32_t userId) : m_userId(userId), m_hasSession(false), m_sessionId(0xFFFFFFFF) {}

bool OVSL_UserSecurityContext::validateAccess(int32_t subsystem, uint64_t access, const void *object)
{
   if (subsystem == SYSTEM_RIGHTS)
      return (GetEffectiveSystemRights(m_userId) & access) == access;
   if ((subsystem != OBJECT_RIGHTS) || (object == nullptr))
      return false;
   auto netObj = static_cast<const NetObj *>(object);
   if (netObj->checkAccessRights(m_userId, access))
      return true;
   ovlog_debug_tag(L"ovsl.security", 4, L"Access denied: user %u, object %ls [%u], required access 0x%016llX", m_userId, netObj->getName(),
                   netObj->getId(), static_cast<unsigned long long>(access));
   return false;
}

void OVSL_UserSecurityContext::writeAuditLog(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue,
                                             const wchar_t *newValue, char valueType, const wchar_t *text)
{
   WriteAuditLogWithValues(subsystem, success, m_userId, m_hasSession ? m_workstation.cstr() : nullptr, m_sessionId, objectId, oldValue,
                           newValue, valueType, L"%ls", text);
}
