// The refusal of a configuration request whose user lacks its system right.
#include "system-right-gate.h"

#include "ovcore-sessions.h"

#include <ovcp.h>
#include <ovrcc.h>

#include <cwchar>

bool HoldsSystemRightOrRefuse(ClientSession &session, const OVCPMessage &request, uint64_t right, const wchar_t *refusalFormat, uint32_t id)
{
   if (session.hasSystemAccessRights(right))
      return true;
   wchar_t refusalText[256];
   swprintf(refusalText, 256, refusalFormat, id);
   return HoldsSystemRightOrRefuseIn(session, request, right, L"SYSCFG", refusalText);
}

bool HoldsSystemRightOrRefuseIn(ClientSession &session, const OVCPMessage &request, uint64_t right, const wchar_t *subsystem,
                                const wchar_t *refusalText)
{
   if (session.hasSystemAccessRights(right))
      return true;
   session.writeAuditLog(subsystem, false, 0, L"%ls", refusalText);
   session.sendResult(request.getId(), RCC_ACCESS_DENIED);
   return false;
}
