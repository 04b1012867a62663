// The security contexts of read-only scripts: object access within reading is allowed (for the
// user's form, only what the user may read), anything more refused and logged.
#include "ovcore-script-objects-security.h"

#include "ovcore-objects-netobj.h"

#include <ovlog.h>

// read, view alarms, read agent data, read SNMP data
static constexpr uint64_t READ_ONLY_ACCESS = 0x30011;

bool OVSL_ReadOnlySecurityContext::validateAccess(int32_t subsystem, uint64_t access, const void *object)
{
   if (subsystem != 0)
      return false;
   if ((access & ~READ_ONLY_ACCESS) == 0)
      return true;
   auto netObj = static_cast<const NetObj *>(object);
   ovlog_debug_tag(L"ovsl.security", 7, L"Read-only script access denied: object %ls [%u], required access 0x%016llX",
                   (netObj != nullptr) ? netObj->getName() : L"(null)", (netObj != nullptr) ? netObj->getId() : 0u,
                   static_cast<unsigned long long>(access));
   return false;
}

bool OVSL_UserReadOnlySecurityContext::validateAccess(int32_t subsystem, uint64_t access, const void *object)
{
   if ((subsystem == 0) && ((access & ~READ_ONLY_ACCESS) == 0))
      return OVSL_UserSecurityContext::validateAccess(subsystem, access, object);
   ovlog_debug_tag(L"ovsl.security", 7, L"Read-only script access denied: user %u, subsystem %d, required access 0x%016llX", getUserId(),
                   subsystem, static_cast<unsigned long long>(access));
   return false;
}
