// Clients that list, read, change and delete DCI summary tables and run
// them, stored or ad hoc, over the targets below an object. The
// definitions, their access lists and the query belong to data collection.
#include "summary-table-requests.h"

#include "ovcore-datacoll-summary-table.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "system-right-gate.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovtable.h>

namespace
{
const size_t SHORT_TEXT = 256;

// A text column into the field, cut to SHORT_TEXT - 1 characters when
// asked; a NULL cell leaves the field out.
void SetTextFromCell(OVCPMessage *msg, uint32_t field, db_result_t *result, int column, bool cut)
{
   if (DBIsNull(result, 0, column))
      return;
   String text = DBGetFieldAsString(result, 0, column);
   msg->setField(field, cut ? text.left(SHORT_TEXT - 1).cstr() : text.cstr());
}

void FillSummaryTableDetails(OVCPMessage *msg, uint32_t id, db_result_t *result)
{
   msg->setField(VID_SUMMARY_TABLE_ID, id);
   SetTextFromCell(msg, VID_MENU_PATH, result, 0, true);
   SetTextFromCell(msg, VID_TITLE, result, 1, true);
   SetTextFromCell(msg, VID_FILTER, result, 2, false);
   msg->setField(VID_FLAGS, DBGetFieldUInt32(result, 0, 3));
   SetTextFromCell(msg, VID_SUMMARY_COLUMNS, result, 4, false);
   msg->setField(VID_GUID, DBGetFieldGUID(result, 0, 5));
   SetTextFromCell(msg, VID_DCI_NAME_PATTERN, result, 6, true);
   IntegerArray<uint32_t> acl;
   LoadSummaryTableACL(id, &acl);
   msg->setFieldFromInt32Array(VID_COLUMNS, acl.size(), acl.getBuffer());
}

// RCC_SUCCESS with the details in the message, which then carries no code.
uint32_t ReadSummaryTableDetails(uint32_t id, OVCPMessage *msg)
{
   uint32_t rcc = RCC_DB_FAILURE;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt =
       DBPrepare(hdb, L"SELECT menu_path,title,node_filter,flags,columns,guid,table_dci_name FROM dci_summary_tables WHERE id=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, id);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0)
         {
            FillSummaryTableDetails(msg, id, result);
            rcc = RCC_SUCCESS;
         }
         else
         {
            rcc = RCC_INVALID_SUMMARY_TABLE_ID;
         }
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return rcc;
}

void SendQueryResult(ClientSession &session, uint32_t requestId, Table *result, uint32_t rcc, const wchar_t *handlerName)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, requestId);
   if (result != nullptr)
   {
      session.debugPrintf(6, L"%ls: %d rows in resulting table", handlerName, result->getNumRows());
      reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
      result->fillMessage(&reply, 0, -1);
      delete result;
   }
   else
   {
      reply.setField(VID_RCC, rcc);
   }
   session.sendMessage(reply);
}
} // namespace

void HandleGetSummaryTables(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, GetSummaryTables(&reply, session.getUserId()));
   session.sendMessage(reply);
}

void HandleGetSummaryTableDetails(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t rcc = ReadSummaryTableDetails(request.getFieldAsUInt32(VID_SUMMARY_TABLE_ID), &reply);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   session.sendMessage(reply);
}

void HandleModifySummaryTable(ClientSession &session, const OVCPMessage &request)
{
   uint32_t id = request.getFieldAsUInt32(VID_SUMMARY_TABLE_ID);
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS, L"Access denied on updating DCI summary table [%u]",
                                 id))
      return;
   uint32_t rcc = ModifySummaryTable(request, &id);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"DCI summary table [%u] updated", id);
   session.sendResult(request.getId(), rcc, VID_SUMMARY_TABLE_ID, id);
}

void HandleDeleteSummaryTable(ClientSession &session, const OVCPMessage &request)
{
   uint32_t id = request.getFieldAsUInt32(VID_SUMMARY_TABLE_ID);
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS, L"Access denied on deleting DCI summary table [%u]",
                                 id))
      return;
   uint32_t rcc = DeleteSummaryTable(id);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"DCI summary table [%u] deleted", id);
   session.sendResult(request.getId(), rcc);
}

void HandleQuerySummaryTable(ClientSession &session, const OVCPMessage &request)
{
   uint32_t rcc;
   Table *result = QuerySummaryTable(request.getFieldAsUInt32(VID_SUMMARY_TABLE_ID), nullptr, request.getFieldAsUInt32(VID_OBJECT_ID),
                                     session.getUserId(), &rcc);
   SendQueryResult(session, request.getId(), result, rcc, L"querySummaryTable");
}

void HandleQueryAdHocSummaryTable(ClientSession &session, const OVCPMessage &request)
{
   SummaryTable definition(request);
   uint32_t rcc;
   Table *result = QuerySummaryTable(0, &definition, request.getFieldAsUInt32(VID_OBJECT_ID), session.getUserId(), &rcc);
   SendQueryResult(session, request.getId(), result, rcc, L"queryAdHocSummaryTable");
}
