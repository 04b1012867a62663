// Object tools from a client: the tools a user may use, table tools run on
// a node with the table sent later under the request's id, and the
// definitions that tool managers read and maintain. Clients hear of each
// change through a notification with the tool's id.
#include "ovcore-config-tools-object-tools.h"
#include "ovcore-config-tools-server-commands.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-object-tools.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtable.h>

namespace
{
// A table tool run for a session: the table goes to the session as
// CMD_TABLE_DATA. The run holds the session until it has sent.
class SessionTableToolReply : public TableToolReply
{
 public:
   SessionTableToolReply(ClientSession *session, uint32_t requestId) : m_session(session), m_requestId(requestId)
   {
      m_session->incPendingRequests();
   }
   ~SessionTableToolReply() override { m_session->decPendingRequests(); }

   const wchar_t *loginName() const override { return m_session->getLoginName(); }

   void send(uint32_t rcc, const Table *table) override
   {
      OVCPMessage msg(CMD_TABLE_DATA, m_requestId);
      msg.setField(VID_RCC, rcc);
      if (table != nullptr)
         table->fillMessage(&msg, 0, -1);
      m_session->sendMessage(msg);
   }

 private:
   ClientSession *m_session;
   uint32_t m_requestId;
};

const bool s_objectToolObserverSet = []
{
   SetObjectToolChangeObserver([](uint32_t code, uint32_t toolId) { NotifyClientSessions(code, toolId); });
   return true;
}();
} // namespace

void ClientSession::getObjectTools(const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, GetObjectToolsIntoMessage(&reply, getUserId(), hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_TOOLS), m_language));
   sendMessage(reply);
}

void ClientSession::execTableTool(const OVCPMessage &request)
{
   uint32_t toolId = request.getFieldAsUInt32(VID_TOOL_ID);
   uint32_t objectId = request.getFieldAsUInt32(VID_OBJECT_ID);
   if (!IsTableTool(toolId))
   {
      sendResult(request.getId(), RCC_NOT_TABLE_TOOL);
      return;
   }
   if (!CheckObjectToolAccess(toolId, getUserId()))
   {
      writeAuditLog(L"OBJECTS", false, objectId, L"Access denied on executing table tool [%u]", toolId);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::shared_ptr<NetObj> object = FindObjectById(objectId, OBJECT_NODE);
   if (object == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ))
   {
      writeAuditLog(L"OBJECTS", false, objectId, L"Access denied on executing table tool [%u]", toolId);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   StringMap inputFields;
   if (request.getFieldAsInt16(VID_INPUT_FIELD_COUNT) > 0)
      inputFields.addAllFromMessage(request, VID_LIST_BASE_7, VID_INPUT_FIELD_COUNT);
   StringList passwordFields;
   uint32_t rcc = GetObjectToolPasswordFields(toolId, &passwordFields);
   if (rcc == RCC_SUCCESS)
   {
      auto node = std::static_pointer_cast<Node>(object);
      rcc = ExecuteTableTool(toolId, node, std::make_unique<SessionTableToolReply>(this, request.getId()), &inputFields, &passwordFields);
   }
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"OBJECTS", true, objectId, L"Executed table tool [%u] on node %ls%ls", toolId, object->getName(),
                    BuildAuditInputFieldsString(inputFields, &passwordFields).cstr());
   sendResult(request.getId(), rcc);
}

void ClientSession::getObjectToolDetails(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_TOOLS))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on reading object tool details");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, GetObjectToolDetailsIntoMessage(request.getFieldAsUInt32(VID_TOOL_ID), &reply));
   sendMessage(reply);
}

void ClientSession::updateObjectTool(const OVCPMessage &request)
{
   uint32_t toolId = request.getFieldAsUInt32(VID_TOOL_ID);
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_TOOLS))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on updating object tool [%u]", toolId);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t rcc = UpdateObjectToolFromMessage(request);
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"Object tool [%u] updated", toolId);
   sendResult(request.getId(), rcc);
}

void ClientSession::deleteObjectTool(const OVCPMessage &request)
{
   uint32_t toolId = request.getFieldAsUInt32(VID_TOOL_ID);
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_TOOLS))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on deleting object tool [%u]", toolId);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // Clients delete a tool that is already gone, or taken by another
   // session's deletion, without fault; only the deletion that removed it
   // is audited.
   uint32_t rcc = DeleteObjectToolFromDB(toolId);
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"Object tool [%u] deleted", toolId);
   else if (rcc == RCC_INVALID_TOOL_ID)
      rcc = RCC_SUCCESS;
   sendResult(request.getId(), rcc);
}

void ClientSession::changeObjectToolStatus(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_TOOLS))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t toolId = request.getFieldAsUInt32(VID_TOOL_ID);
   sendResult(request.getId(), ChangeObjectToolStatus(toolId, request.getFieldAsBoolean(VID_STATE)));
}

// The reply carries no result code: clients read the id alone as success.
void ClientSession::generateObjectToolId(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_TOOLS))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t id = CreateUniqueId(IDG_OBJECT_TOOL);
   if (id == 0)
   {
      sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_TOOL_ID, id);
   sendMessage(reply);
}
