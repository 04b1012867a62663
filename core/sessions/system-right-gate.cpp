// The refusal of a configuration request whose user lacks its system right.
#include "system-right-gate.h"

#include "ovcore-sessions.h"

#include <ovcp.h>
#include <ovrcc.h>

bool HoldsSystemRightOrRefuse(ClientSession &session, const OVCPMessage &request, uint64_t right, const wchar_t *refusalFormat, uint32_t id)
{
   if (session.hasSystemAccessRights(right))
      return true;
   session.writeAuditLog(L"SYSCFG", false, 0, refusalFormat, id);
   session.sendResult(request.getId(), RCC_ACCESS_DENIED);
   return false;
}
