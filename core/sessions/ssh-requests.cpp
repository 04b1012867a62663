// The client's requests on the stored SSH keys, and an SSH command run on a
// node through the agent that is the node's SSH proxy, audited with the
// input fields the client asked to hide shown masked.
#include "ssh-requests.h"

#include "command-output-relay.h"

#include "ovcore-comm-ssh-keys.h"
#include "ovcore-config-tools-server-commands.h"
#include "ovcore-events-alarms.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-object-tools.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-macros.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovstrmap.h>

#include <vector>

// Serves requests on the stored SSH keys and runs SSH commands through a proxy agent, answering
// each request under its own id with a result code. The handlers that change keys test the
// configuration right first, audit a refusal, and audit a success only after the key function has
// reported it. The command handler settles object, alarm and access rights before it expands the
// command and connects to the proxy. Its audit text is built separately from the text it sends, so
// that masking never alters what runs.
void HandleGetSshKeys(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   GetSshKeys(&response, request.getFieldAsBoolean(VID_INCLUDE_PUBLIC_KEY));
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleDeleteSshKey(ClientSession &session, const OVCPMessage &request)
{
   uint32_t keyId = request.getFieldAsUInt32(VID_SSH_KEY_ID);
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_SSH_KEY_CONFIGURATION))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on delete SSH key [%u]", keyId);
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::vector<uint32_t> nodes;
   uint32_t rcc = DeleteSshKey(keyId, request.getFieldAsBoolean(VID_FORCE_DELETE), &nodes);
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, rcc);
   // The node list goes out only with this code, telling the client which nodes still use the key;
   // other failures carry the code alone.
   if (rcc == RCC_SSH_KEY_IN_USE)
      response.setFieldFromInt32Array(VID_OBJECT_LIST, nodes.size(), nodes.data());
   else if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"SSH key [%u] deleted", keyId);
   session.sendMessage(response);
}

void HandleUpdateSshKey(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_SSH_KEY_CONFIGURATION))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on update SSH key");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t requestedId = request.getFieldAsUInt32(VID_SSH_KEY_ID);
   uint32_t keyId = 0;
   uint32_t rcc = CreateOrEditSshKey(request, &keyId);
   // The audit takes keyId from the call, not from the request, which has 0 for a new key: request
   // id 0 with 7 handed back logs "SSH key [7] created".
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, (requestedId != 0) ? L"SSH key [%u] updated" : L"SSH key [%u] created", keyId);
   session.sendResult(request.getId(), rcc);
}

void HandleGenerateSshKey(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_SSH_KEY_CONFIGURATION))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on generate SSH key");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t name[256];
   request.getFieldAsString(VID_NAME, name, 256);
   uint32_t keyId = 0;
   uint32_t rcc = GenerateSshKey(name, &keyId);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"SSH key [%u] created", keyId);
   session.sendResult(request.getId(), rcc);
}

namespace
{
// The connection to the node's SSH proxy, or the result code that refuses the command.
uint32_t ConnectToSshProxy(const Node &node, std::shared_ptr<AgentConnectionEx> *connection)
{
   // The OBJECT_NODE filter is what makes the unchecked cast to Node valid.
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(node.getEffectiveProxy(ProxyKind::SSH), OBJECT_NODE));
   if (proxy == nullptr)
      return RCC_SSH_COMMAND_UNAVAILABLE;
   *connection = proxy->createAgentConnection();
   // A missing proxy and a proxy that gives no connection get different codes, so the client can
   // tell configuration from communication trouble.
   return (*connection != nullptr) ? RCC_SUCCESS : RCC_COMM_FAILURE;
}

// The command and the input field suffix as the audit shows them: the
// fields the client named as masked hold "******".
void BuildAuditedSshCommand(const OVCPMessage &request, const wchar_t *command, const std::shared_ptr<NetObj> &object,
                            const Alarm *alarm, StringMap inputFields, const wchar_t *loginName, String *auditedCommand,
                            String *inputFieldsSuffix)
{
   // Stays empty when nothing is masked; auditedCommand then keeps the text the caller put in it.
   StringList maskedNames;
   if (request.getFieldAsInt32(VID_NUM_MASKED_FIELDS) > 0)
   {
      maskedNames.addAllFromMessage(request, VID_LIST_BASE, VID_NUM_MASKED_FIELDS);
      // inputFields is this function's own copy, so the overwriting does not reach the caller's
      // map. A masked field holding 1234 becomes "******" before the command is expanded again,
      // and so appears that way in both the command and the suffix.
      for (const wchar_t *name : maskedNames)
         inputFields.set(name, L"******");
      *auditedCommand = ExpandText(command, object, alarm, nullptr, nullptr, loginName, nullptr, nullptr, &inputFields, nullptr);
   }
   *inputFieldsSuffix = BuildAuditInputFieldsString(inputFields, &maskedNames);
}
} // namespace

void HandleExecuteSshCommand(ClientSession &session, const OVCPMessage &request)
{
   uint32_t objectId = request.getFieldAsUInt32(VID_OBJECT_ID);
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   std::shared_ptr<Node> node = GetParentNodeForObjectTool(object);
   if (node == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }

   std::unique_ptr<Alarm> alarm(FindAlarmById(request.getFieldAsUInt32(VID_ALARM_ID)));
   // Either right is enough: reading alarms on the node, or access to the alarm's category. An
   // alarm that is not found skips the test, and expansion then gets a null alarm.
   if ((alarm != nullptr) && !node->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ_ALARMS) &&
       !alarm->checkCategoryAccess(&session))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   StringMap inputFields;
   if (request.getFieldAsInt16(VID_INPUT_FIELD_COUNT) > 0)
      inputFields.addAllFromMessage(request, VID_LIST_BASE_7, VID_INPUT_FIELD_COUNT);
   wchar_t *commandText = request.getFieldAsString(VID_COMMAND);
   // The text is taken into command before the field's buffer is freed; a request without the
   // field gives an empty command.
   String command((commandText != nullptr) ? commandText : L"");
   MemFree(commandText);

   // Two rights on possibly different objects: read on the object the command was started from,
   // whose data the expansion can use, and control on the node it runs on.
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ) ||
       !node->checkAccessRights(session.getUserId(), OBJECT_ACCESS_CONTROL))
   {
      session.writeAuditLog(L"OBJECTS", false, node->getId(), L"Access denied on executing SSH command %ls", command.cstr());
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   String expandedCommand =
       ExpandText(command, object, alarm.get(), nullptr, nullptr, session.getLoginName(), nullptr, nullptr, &inputFields, nullptr);
   std::shared_ptr<AgentConnectionEx> connection;
   uint32_t rcc = ConnectToSshProxy(*node, &connection);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }

   // The agent receives these by position. The password is at index 3, which the check below
   // reads, so an argument inserted ahead of it must move that index too.
   StringList arguments;
   arguments.add(node->getPrimaryIpAddress().toString());
   arguments.add(static_cast<int32_t>(node->getSshPort()));
   arguments.add(node->getSshLogin());
   arguments.add(node->getSshPassword());
   arguments.add(expandedCommand);
   arguments.add(static_cast<int32_t>(node->getSshKeyId()));
   // The node's SSH password goes only over a link no one else can read.
   if (!connection->canCarryPassword(arguments.get(3), L"SSH.Command"))
   {
      connection->disconnect();
      session.sendResult(request.getId(), RCC_ENCRYPTION_ERROR);
      return;
   }

   uint32_t agentResult;
   // The relay lives on this stack frame and is handed to executeCommand by address, so it must
   // outlast that call.
   CommandOutputRelay relay(&session, request.getId());
   if (request.getFieldAsBoolean(VID_RECEIVE_OUTPUT))
   {
      agentResult = connection->executeCommand(L"SSH.Command", arguments, true, CommandOutputRelay::callback, &relay);
      // Closes the output before the request's final result is sent below.
      relay.finish(agentResult);
   }
   else
   {
      agentResult = connection->executeCommand(L"SSH.Command", arguments, false);
   }
   connection->disconnect();
   session.debugPrintf(4, L"executeSshCommand: rcc=%d", static_cast<int>(agentResult));
   session.sendResult(request.getId(), AgentErrorToRCC(agentResult));
   // The client has its answer by now; a command the agent reports as failed leaves no execution
   // entry in the audit log.
   if (agentResult != ERR_SUCCESS)
      return;

   // Starts as the text that was run; the call below replaces it only if the request names masked
   // fields.
   String auditedCommand = expandedCommand, suffix;
   BuildAuditedSshCommand(request, command, object, alarm.get(), inputFields, session.getLoginName(), &auditedCommand, &suffix);
   String address = node->getPrimaryIpAddress().toString();
   String login = node->getSshLogin();
   // The entry is filed under the node in both cases; when the command was started from another
   // object, that object's name and id are added as context.
   if (object->getId() == node->getId())
      session.writeAuditLog(L"OBJECTS", true, node->getId(), L"Executed SSH command \"%ls\" on %ls:%u as %ls%ls", auditedCommand.cstr(),
                            address.cstr(), static_cast<unsigned>(node->getSshPort()), login.cstr(), suffix.cstr());
   else
      session.writeAuditLog(L"OBJECTS", true, node->getId(), L"Executed SSH command \"%ls\" on %ls:%u as %ls (context: %ls [%u])%ls",
                            auditedCommand.cstr(), address.cstr(), static_cast<unsigned>(node->getSshPort()), login.cstr(),
                            object->getName(), object->getId(), suffix.cstr());
}
