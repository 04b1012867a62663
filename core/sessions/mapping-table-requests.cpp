// Clients that list, read, change and delete mapping tables; the tables
// belong to their registry, these requests only hold the right to change
// them and audit its refusal.
#include "ovcore-config-tools-mapping.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "system-right-gate.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <string>

void ClientSession::listMappingTables(const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_MANAGE_MAPPING_TBLS, L"Access denied on reading mapping table list"))
      return;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, ListMappingTables(&reply));
   sendMessage(reply);
}

// Anyone may read a table: items show their values through it.
void ClientSession::getMappingTable(const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, GetMappingTable(request.getFieldAsUInt32(VID_MAPPING_TABLE_ID), &reply));
   sendMessage(reply);
}

void ClientSession::updateMappingTable(const OVCPMessage &request)
{
   uint32_t id = request.getFieldAsUInt32(VID_MAPPING_TABLE_ID);
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_MANAGE_MAPPING_TBLS, L"Access denied on updating mapping table [%d]", id))
      return;
   uint32_t rcc = UpdateMappingTable(request, &id);
   sendResult(request.getId(), rcc, VID_MAPPING_TABLE_ID, id);
}

void ClientSession::deleteMappingTable(const OVCPMessage &request)
{
   uint32_t id = request.getFieldAsUInt32(VID_MAPPING_TABLE_ID);
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_MANAGE_MAPPING_TBLS, L"Access denied on deleting mapping table [%d]", id))
      return;
   std::wstring name;
   uint32_t rcc = DeleteMappingTable(id, &name);
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"Mapping table \"%ls\" [%d] deleted", name.c_str(), static_cast<int>(id));
   sendResult(request.getId(), rcc);
}
