// The recompilation of the server's MIB files a client starts: once the
// compiler runs, its output and final result reach the client under the
// request's id, so only a compiler that cannot start is answered here.
#include "mib-compile-request.h"

#include "system-right-gate.h"

#include "ovcore-comm-snmp.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp.h>
#include <ovrcc.h>

void HandleCompileMibs(ClientSession &session, const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_MANAGE_SERVER_FILES, L"Access denied on compiling MIB files"))
      return;
   uint32_t rcc = CompileMibFiles([&session](const OVCPMessage &msg) { session.sendMessage(msg); }, request.getId());
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"MIB compilation started");
   else
      session.sendResult(request.getId(), rcc);
}
