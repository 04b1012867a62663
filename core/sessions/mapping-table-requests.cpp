// Clients that list, read, change and delete mapping tables; the tables
// belong to their registry, these requests hold the right to change them,
// audit the changes in the session's name and tell every session of them.
#include "mapping-table-requests.h"

#include "ovcore-config-tools-mapping.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "system-right-gate.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <string>

namespace
{
MappingTableAudit AuditedBy(GenericClientSession &session)
{
   MappingTableAudit audit;
   audit.userId = session.getUserId();
   audit.write = [&session](json_t *oldValue, json_t *newValue, const wchar_t *text)
   { session.writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue, newValue, L"%ls", text); };
   return audit;
}

const bool s_mappingTableNotifierSet =
    (SetMappingTableNotifier([](uint32_t code, uint32_t id) { NotifyClientSessions(code, id); }), true);
} // namespace

void HandleListMappingTables(ClientSession &session, const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_MANAGE_MAPPING_TBLS, L"Access denied on reading mapping table list"))
      return;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, ListMappingTables(&reply));
   session.sendMessage(reply);
}

// Anyone may read a table: items show their values through it.
void HandleGetMappingTable(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, GetMappingTable(request.getFieldAsUInt32(VID_MAPPING_TABLE_ID), &reply));
   session.sendMessage(reply);
}

void HandleUpdateMappingTable(ClientSession &session, const OVCPMessage &request)
{
   uint32_t id = request.getFieldAsUInt32(VID_MAPPING_TABLE_ID);
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_MANAGE_MAPPING_TBLS, L"Access denied on updating mapping table [%d]", id))
      return;
   uint32_t rcc = UpdateMappingTable(request, &id, AuditedBy(session));
   session.sendResult(request.getId(), rcc, VID_MAPPING_TABLE_ID, id);
}

void HandleDeleteMappingTable(ClientSession &session, const OVCPMessage &request)
{
   uint32_t id = request.getFieldAsUInt32(VID_MAPPING_TABLE_ID);
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_MANAGE_MAPPING_TBLS, L"Access denied on deleting mapping table [%d]", id))
      return;
   session.sendResult(request.getId(), DeleteMappingTable(id, AuditedBy(session)));
}
