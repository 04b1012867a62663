// Object queries from a client: a query script run over the objects the
// user may read, with or without computed columns and the script's output
// streamed, and the stored queries listed, changed and deleted.
#include "object-query-requests.h"

#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects-query-store.h"
#include "ovcore-script-objects-query.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovstring.h>

#include <memory>
#include <vector>

namespace
{
constexpr size_t QUERY_ERROR_SIZE = 1024;
constexpr uint32_t QUERY_COLUMNS_BASE = 0x70000000;
constexpr uint32_t QUERY_ORDER_BASE = 0x78000000;
constexpr uint32_t QUERY_ROWS_BASE = 0x10000000;
constexpr uint32_t QUERY_METADATA_BASE = 0x1f000000;

// The client's progress bar, when it asked for one.
std::function<void(int)> ProgressReporter(ClientSession *session, const OVCPMessage &request)
{
   if (!request.getFieldAsBoolean(VID_REPORT_PROGRESS))
      return nullptr;
   uint32_t requestId = request.getId();
   return [session, requestId](int percent)
   {
      OVCPMessage msg(CMD_REQUEST_PROGRESS, requestId);
      msg.setField(VID_PROGRESS, static_cast<int32_t>(percent));
      session->sendMessage(msg);
   };
}

void SetResultObjects(OVCPMessage *reply, const ObjectArray<ObjectQueryResult> &results)
{
   std::vector<uint32_t> ids;
   ids.reserve(results.size());
   for (const ObjectQueryResult *result : results)
      ids.push_back(result->object->getId());
   reply->setFieldFromInt32Array(VID_OBJECT_LIST, ids.size(), ids.data());
}

// Each row as its count of name/value pairs followed by the pairs.
void SetResultRows(OVCPMessage *reply, const ObjectArray<ObjectQueryResult> &results)
{
   uint32_t fieldId = QUERY_ROWS_BASE;
   for (const ObjectQueryResult *result : results)
   {
      uint32_t count = (result->values != nullptr) ? static_cast<uint32_t>(result->values->size()) : 0;
      if (result->values != nullptr)
         result->values->fillMessage(reply, fieldId + 1, fieldId);
      else
         reply->setField(fieldId, count);
      fieldId += 2 * count + 1;
   }
}

void SetQueryFailure(OVCPMessage *reply, const wchar_t *errorText)
{
   reply->setField(VID_RCC, RCC_SCRIPT_EXECUTION_ERROR);
   reply->setField(VID_ERROR_TEXT, errorText);
}

// The query text; empty when the request has none.
String QueryText(const OVCPMessage &request)
{
   wchar_t *text = request.getFieldAsString(VID_QUERY);
   String query(text != nullptr ? text : L"");
   MemFree(text);
   return query;
}

bool MayManageObjectQueries(const ClientSession &session)
{
   return (session.getUserId() == 0) || (session.getSystemAccessRights() & SYSTEM_ACCESS_MANAGE_OBJECT_QUERIES);
}
} // namespace

// A successful reply carries no result code, which clients read as success.
void HandleQueryObjects(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   wchar_t errorText[QUERY_ERROR_SIZE] = L"";
   std::unique_ptr<ObjectArray<ObjectQueryResult>> results(
       QueryObjects(QueryText(request).cstr(), request.getFieldAsUInt32(VID_ROOT_OBJECT_ID), session.getUserId(), errorText,
                    QUERY_ERROR_SIZE, ProgressReporter(&session, request), false, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr));
   if (results != nullptr)
      SetResultObjects(&reply, *results);
   else
      SetQueryFailure(&reply, errorText);
   session.sendMessage(reply);
}

// The output stream always ends with a message marked end of sequence,
// before the reply, also when the script printed nothing or failed.
void HandleQueryObjectDetails(ClientSession &session, const OVCPMessage &request)
{
   StringList columns(request, QUERY_COLUMNS_BASE, VID_NUM_MEMBERS);
   StringList orderBy(request, QUERY_ORDER_BASE, VID_NUM_ORDER_FIELDS);
   StringMap inputFields;
   inputFields.addAllFromMessage(request, VID_LIST_BASE_2, VID_NUM_INPUT_FIELDS);
   StringMap metadata;

   OVCPMessage output(CMD_EXECUTE_SCRIPT_UPDATE, request.getId());
   auto print = [&session, &output](const wchar_t *text)
   {
      if (text != nullptr)
         output.setField(VID_MESSAGE, text);
      session.sendMessage(output);
   };

   wchar_t errorText[QUERY_ERROR_SIZE] = L"";
   std::unique_ptr<ObjectArray<ObjectQueryResult>> results(QueryObjects(
       QueryText(request).cstr(), request.getFieldAsUInt32(VID_ROOT_OBJECT_ID), session.getUserId(), errorText, QUERY_ERROR_SIZE,
       ProgressReporter(&session, request), request.getFieldAsBoolean(VID_READ_ALL_FIELDS), &columns, &orderBy, &inputFields,
       request.getFieldAsUInt32(VID_CONTEXT_OBJECT_ID), request.getFieldAsUInt32(VID_RECORD_LIMIT), &metadata, print));

   output.setEndOfSequence();
   session.sendMessage(output);

   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (results != nullptr)
   {
      SetResultRows(&reply, *results);
      SetResultObjects(&reply, *results);
      metadata.fillMessage(&reply, QUERY_METADATA_BASE, VID_NUM_QUERY_METADATA);
   }
   else
   {
      SetQueryFailure(&reply, errorText);
   }
   session.sendMessage(reply);
}

void HandleGetObjectQueries(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, GetObjectQueries(&reply));
   session.sendMessage(reply);
}

void HandleModifyObjectQuery(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (MayManageObjectQueries(session))
   {
      uint32_t queryId = 0;
      uint32_t rcc = ModifyObjectQuery(request, &queryId);
      reply.setField(VID_RCC, rcc);
      if (rcc == RCC_SUCCESS)
      {
         reply.setField(VID_QUERY_ID, queryId);
         session.writeAuditLog(L"SYSCFG", true, 0, L"Object query [%u] modified", queryId);
      }
   }
   else
   {
      reply.setField(VID_RCC, RCC_ACCESS_DENIED);
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on modify object query");
   }
   session.sendMessage(reply);
}

void HandleDeleteObjectQuery(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (MayManageObjectQueries(session))
   {
      uint32_t queryId = request.getFieldAsUInt32(VID_QUERY_ID);
      uint32_t rcc = DeleteObjectQuery(queryId);
      reply.setField(VID_RCC, rcc);
      if (rcc == RCC_SUCCESS)
         session.writeAuditLog(L"SYSCFG", true, 0, L"Object query [%u] deleted", queryId);
   }
   else
   {
      reply.setField(VID_RCC, RCC_ACCESS_DENIED);
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on delete object query");
   }
   session.sendMessage(reply);
}
