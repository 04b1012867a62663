// What web clients ask of a node's agent: a command run on the node and a
// screenshot of one of its desktop sessions.
#include "object-operations.h"
#include "object-requests.h"
#include "object-text-macros.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-config-tools-commandline.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>

#include <ovlog.h>
#include <ovsrv-agent-errors.h>

#define DEBUG_TAG L"restapi"

namespace
{
constexpr size_t MAX_COMMAND_NAME_LENGTH = 255;
constexpr size_t MAX_SESSION_NAME_LENGTH = 255;
constexpr uint32_t SCREENSHOT_TIMEOUT_MS = 60000;

// The node the request addresses: 400 with a reason for no identifier, 404
// for an object of another class.
std::shared_ptr<Node> FindCommandNode(Context *context, int *status)
{
   if (context->getPlaceholderValueAsUInt32(L"object-id", 0) == 0)
   {
      context->setErrorResponse("Invalid object ID");
      *status = 400;
      return nullptr;
   }
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, 0, 0, status);
   if ((object != nullptr) && (object->getObjectClass() != OBJECT_NODE))
   {
      *status = 404;
      return nullptr;
   }
   return std::static_pointer_cast<Node>(object);
}
} // namespace

int H_ObjectExecuteAgentCommand(Context *context)
{
   int status;
   std::shared_ptr<Node> node = FindCommandNode(context, &status);
   if (node == nullptr)
      return status;
   if (!node->checkAccessRights(context->getUserId(), OBJECT_ACCESS_CONTROL))
      return 403;
   MacroText read;
   if (!ReadMacroText(context, *node, {"H_ObjectExecuteAgentCommand", "command", L"missing command", "Command is missing"}, &read))
      return 400;
   std::shared_ptr<AgentConnectionEx> connection = node->createAgentConnection();
   if (connection == nullptr)
   {
      context->setErrorResponse("Cannot connect to agent");
      return 500;
   }

   StringBuffer commandLine = ExpandRequestText(context, read, node);
   StringList words = SplitCommandLine(commandLine.cstr());
   String name = (words.size() > 0) ? String(words.get(0)).substring(0, MAX_COMMAND_NAME_LENGTH) : String();
   StringList arguments;
   for (int i = 1; i < words.size(); i++)
      arguments.add(words.get(i));
   uint32_t rcc = connection->executeCommand(name.cstr(), arguments);
   ovlog_debug_tag(DEBUG_TAG, 4, L"H_ObjectExecuteAgentCommand: execution completed, RCC=%u", rcc);
   if (rcc != ERR_SUCCESS)
   {
      context->setAgentErrorResponse(rcc);
      return 500;
   }
   context->writeAuditLog(L"OBJECTS", true, node->getId(), L"Executed agent command \"%ls\" on object %ls [%u]", name.cstr(), node->getName(),
                          node->getId());
   return 201;
}

int H_ObjectTakeScreenshot(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, 0, 0, &status);
   if (object == nullptr)
      return status;
   if (object->getObjectClass() != OBJECT_NODE)
      return 400;
   if (!object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_SCREENSHOT))
      return 403;
   std::shared_ptr<AgentConnectionEx> connection = static_cast<Node &>(*object).createAgentConnection();
   if (connection == nullptr)
   {
      context->setErrorResponse("No connection to agent");
      return 500;
   }
   const char *requested = context->getQueryParameter("sessionName");
   String sessionName = ((requested != nullptr) ? String(requested) : String(L"Console")).substring(0, MAX_SESSION_NAME_LENGTH);
   connection->setCommandTimeout(SCREENSHOT_TIMEOUT_MS);
   uint8_t *image = nullptr;
   size_t size = 0;
   uint32_t rcc = connection->takeScreenshot(sessionName.cstr(), &image, &size);
   if (rcc != ERR_SUCCESS)
   {
      MemFree(image);
      context->setAgentErrorResponse(rcc);
      return 500;
   }
   context->setResponseData(image, size, "image/png");
   MemFree(image);
   context->writeAuditLog(L"OBJECTS", true, object->getId(), L"Screenshot taken for session \"%ls\"", sessionName.cstr());
   return 200;
}
