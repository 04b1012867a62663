// A screenshot of a desktop session on a node, taken by the node's agent;
// the success is audited once per node and hour for a session, so a client
// that refreshes a view does not flood the audit log.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>

namespace
{
constexpr size_t SESSION_NAME_SIZE = 256;
constexpr uint32_t SCREENSHOT_TIMEOUT_MS = 60000;
constexpr time_t SCREENSHOT_AUDIT_INTERVAL = 3600;
} // namespace

bool ClientSession::isScreenshotAuditDue(uint32_t nodeId, time_t now)
{
   LockGuard guard(m_screenshotAuditLock);
   if ((nodeId == m_lastScreenshotNodeId) && (now - m_lastScreenshotTime <= SCREENSHOT_AUDIT_INTERVAL))
      return false;
   m_lastScreenshotNodeId = nodeId;
   m_lastScreenshotTime = now;
   return true;
}

void ClientSession::getScreenshot(const OVCPMessage &request)
{
   wchar_t sessionName[SESSION_NAME_SIZE];
   request.getFieldAsString(VID_NAME, sessionName, SESSION_NAME_SIZE);
   if (sessionName[0] == 0)
      wcscpy(sessionName, L"Console");

   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_NODE_ID));
   if (object == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_SCREENSHOT))
   {
      writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on screenshot for session \"%ls\"", sessionName);
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if (object->getObjectClass() != OBJECT_NODE)
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   std::shared_ptr<AgentConnectionEx> connection = static_cast<Node &>(*object).createAgentConnection();
   if (connection == nullptr)
   {
      sendResult(request.getId(), RCC_NO_CONNECTION_TO_AGENT);
      return;
   }
   connection->setCommandTimeout(SCREENSHOT_TIMEOUT_MS);
   uint8_t *image = nullptr;
   size_t size = 0;
   uint32_t error = connection->takeScreenshot(sessionName, &image, &size);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, AgentErrorToRCC(error));
   if (error == ERR_SUCCESS)
   {
      reply.setField(VID_FILE_DATA, image, size);
      if (isScreenshotAuditDue(object->getId(), time(nullptr)))
         writeAuditLog(L"OBJECTS", true, object->getId(), L"Screenshot taken for session \"%ls\"", sessionName);
   }
   MemFree(image);
   sendMessage(reply);
}
