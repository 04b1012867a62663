// The agent file manager: a client's request on a node's file system passed
// to the node's agent over a connection of its own, the agent's answer (a
// folder listing part by part when asked) passed back under the client's
// request id, and the audit of what was done or refused; and a file
// uploaded by the client straight to the agent.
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

#include <memory>

namespace
{
constexpr size_t FILE_NAME_SIZE = 260;
constexpr int CLIENT_PROTOCOL_VERSION = 5;
constexpr uint32_t UPLOAD_ANSWER_TIMEOUT_MS = 10000;

// How one file manager command is checked and audited; texts take the
// file name, the new name where the command has one, and the node name.
struct FileManagerCommand
{
   uint16_t code;
   uint64_t rights;
   bool hasNewName;
   const wchar_t *success;
   const wchar_t *refusal; // null: not audited
};

const FileManagerCommand FILE_MANAGER_COMMANDS[] = {
   {CMD_GET_AGENT_FOLDER_CONTENT, OBJECT_ACCESS_READ, false, L"Get content of directory \"%ls\" on node %ls",
    L"Access denied on reading content of directory \"%ls\" on node %ls"},
   {CMD_DELETE_AGENT_FILE, OBJECT_ACCESS_MANAGE_FILES, false, L"Delete file \"%ls\" on node %ls", L"Access denied on delete file \"%ls\" on node %ls"},
   {CMD_RENAME_AGENT_FILE, OBJECT_ACCESS_MANAGE_FILES, true, L"Rename file \"%ls\" to \"%ls\" on node %ls",
    L"Access denied on rename file \"%ls\" to \"%ls\" on node %ls"},
   {CMD_MOVE_AGENT_FILE, OBJECT_ACCESS_MANAGE_FILES, true, L"Move file \"%ls\" to \"%ls\" on node %ls",
    L"Access denied on move file \"%ls\" to \"%ls\" on node %ls"},
   {CMD_CREATE_AGENT_FOLDER, OBJECT_ACCESS_MANAGE_FILES, false, L"Create directory \"%ls\" on node %ls",
    L"Access denied on create directory \"%ls\" on node %ls"},
   {CMD_GET_AGENT_FILE_INFO, OBJECT_ACCESS_DOWNLOAD, false, L"Get fingerprint for file \"%ls\" on node %ls", nullptr},
   {CMD_GET_AGENT_FOLDER_SIZE, OBJECT_ACCESS_READ, false, L"Get size of directory \"%ls\" on node %ls",
    L"Access denied on reading size of directory \"%ls\" on node %ls"},
   {CMD_COPY_AGENT_FILE, OBJECT_ACCESS_MANAGE_FILES, true, L"Copy file \"%ls\" to \"%ls\" on node %ls",
    L"Access denied on copy file \"%ls\" to \"%ls\" on node %ls"},
};

// The node of VID_OBJECT_ID on which the user holds the rights, and a new
// connection to its agent.
uint32_t ConnectToNodeAgent(const OVCPMessage &request, uint32_t userId, uint64_t rights, std::shared_ptr<NetObj> *object,
                            std::shared_ptr<AgentConnectionEx> *connection)
{
   *object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (*object == nullptr)
      return RCC_INVALID_OBJECT_ID;
   if (!(*object)->checkAccessRights(userId, rights))
      return RCC_ACCESS_DENIED;
   if ((*object)->getObjectClass() != OBJECT_NODE)
      return RCC_INCOMPATIBLE_OPERATION;
   *connection = static_cast<Node &>(**object).createAgentConnection();
   return (*connection != nullptr) ? RCC_SUCCESS : RCC_NO_CONNECTION_TO_AGENT;
}

// The agent's refusal maps to RCC_AGENT_ACCESS_DENIED; both are refusals.
bool IsRefusal(uint32_t rcc)
{
   return (rcc == RCC_ACCESS_DENIED) || (rcc == RCC_AGENT_ACCESS_DENIED);
}

const FileManagerCommand *FindCommand(uint16_t code)
{
   for (const FileManagerCommand &command : FILE_MANAGER_COMMANDS)
      if (command.code == code)
         return &command;
   return nullptr;
}

// The final answer of a multi-part listing: parts go to the client as they
// come until one ends the sequence; null when the agent fell silent for the
// connection's command time-out ("Agent.CommandTimeout").
std::unique_ptr<OVCPMessage> RelayFolderParts(ClientSession &session, AgentConnection &connection, OVCPMessage *request,
                                              uint32_t clientRequestId)
{
   session.debugPrintf(5, L"Processing multipart agent folder content request");
   uint32_t agentRequestId = request->getId();
   if (!connection.sendMessage(request))
   {
      auto failure = std::make_unique<OVCPMessage>(CMD_REQUEST_COMPLETED, agentRequestId);
      failure->setField(VID_RCC, static_cast<uint32_t>(ERR_CONNECTION_BROKEN));
      return failure;
   }
   while (true)
   {
      std::unique_ptr<OVCPMessage> msg(connection.waitForMessage(CMD_REQUEST_COMPLETED, agentRequestId, connection.getCommandTimeout()));
      if ((msg == nullptr) || !msg->getFieldAsBoolean(VID_MULTIPART))
      {
         if (msg != nullptr)
            session.debugPrintf(5, L"Received agent response without multipart flag set");
         return msg;
      }
      bool last = msg->isEndOfSequence();
      msg->setId(clientRequestId);
      msg->setProtocolVersion(CLIENT_PROTOCOL_VERSION);
      session.sendMessage(*msg);
      if (last)
         return std::unique_ptr<OVCPMessage>(connection.waitForMessage(CMD_REQUEST_COMPLETED, agentRequestId, connection.getCommandTimeout()));
   }
}
} // namespace

void ClientSession::fileManagerControl(const OVCPMessage &request)
{
   const FileManagerCommand &command = *FindCommand(request.getCode());
   wchar_t fileName[FILE_NAME_SIZE], newFileName[FILE_NAME_SIZE];
   request.getFieldAsString(VID_FILE_NAME, fileName, FILE_NAME_SIZE);
   request.getFieldAsString(VID_NEW_FILE_NAME, newFileName, FILE_NAME_SIZE);

   std::shared_ptr<NetObj> object;
   std::shared_ptr<AgentConnectionEx> connection;
   uint32_t rcc = ConnectToNodeAgent(request, getUserId(), command.rights, &object, &connection);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }

   OVCPMessage agentRequest(request);
   agentRequest.setId(connection->generateRequestId());
   agentRequest.setProtocolVersion(connection->getProtocolVersion());
   std::unique_ptr<OVCPMessage> answer;
   if ((request.getCode() == CMD_GET_AGENT_FOLDER_CONTENT) && request.getFieldAsBoolean(VID_MULTIPART))
      answer = RelayFolderParts(*this, *connection, &agentRequest, request.getId());
   else
      answer.reset(connection->customRequest(&agentRequest));
   if (answer == nullptr)
   {
      sendResult(request.getId(), RCC_TIMEOUT);
      return;
   }

   auto audit = [&](bool success, const wchar_t *format)
   {
      if (command.hasNewName)
         writeAuditLog(L"OBJECTS", success, object->getId(), format, fileName, newFileName, object->getName());
      else
         writeAuditLog(L"OBJECTS", success, object->getId(), format, fileName, object->getName());
   };
   uint32_t agentError = answer->getFieldAsUInt32(VID_RCC);
   if (agentError != ERR_SUCCESS)
   {
      debugPrintf(6, L"ClientSession::getAgentFolderContent: Error on agent: %d (%ls)", agentError, AgentErrorCodeToText(agentError));
      rcc = AgentErrorToRCC(agentError);
      if (IsRefusal(rcc) && (command.refusal != nullptr))
         audit(false, command.refusal);
      sendResult(request.getId(), rcc);
      return;
   }
   answer->setCode(CMD_REQUEST_COMPLETED);
   answer->setId(request.getId());
   answer->setProtocolVersion(CLIENT_PROTOCOL_VERSION);
   sendMessage(*answer);
   audit(true, command.success);
}

void ClientSession::uploadUserFileToAgent(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   std::shared_ptr<AgentConnectionEx> connection;
   uint32_t rcc = ConnectToNodeAgent(request, getUserId(), OBJECT_ACCESS_UPLOAD, &object, &connection);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   wchar_t fileName[FILE_NAME_SIZE];
   request.getFieldAsString(VID_FILE_NAME, fileName, FILE_NAME_SIZE);

   // The upload starts anew; the agent offers an append when the file is there.
   OVCPMessage announcement(request);
   announcement.setField(VID_RESUME_MODE, static_cast<uint16_t>(0));
   announcement.setProtocolVersion(connection->getProtocolVersion());
   std::unique_ptr<OVCPMessage> answer(connection->sendMessage(&announcement)
                                          ? connection->waitForMessage(CMD_REQUEST_COMPLETED, request.getId(), UPLOAD_ANSWER_TIMEOUT_MS)
                                          : nullptr);
   if (answer == nullptr)
   {
      sendResult(request.getId(), RCC_TIMEOUT);
      return;
   }
   uint32_t agentError = answer->getFieldAsUInt32(VID_RCC);
   if ((agentError != ERR_SUCCESS) && (agentError != ERR_FILE_APPEND_POSSIBLE))
   {
      debugPrintf(6, L"ClientSession::getAgentFolderContent: Error on agent: %d", agentError);
      rcc = AgentErrorToRCC(agentError);
      if (IsRefusal(rcc))
         writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied for direct upload of file \"%ls\" to node %ls", fileName,
                       object->getName());
      sendResult(request.getId(), rcc);
      return;
   }

   answer->setCode(CMD_REQUEST_COMPLETED);
   answer->setField(VID_ENABLE_COMPRESSION, static_cast<uint16_t>((connection->getProtocolVersion() > 3) && connection->isCompressionAllowed()));
   if (agentError == ERR_FILE_APPEND_POSSIBLE)
   {
      answer->setField(VID_RCC, RCC_FILE_APPEND_POSSIBLE);
      sendMessage(*answer);
      return;
   }
   writeAuditLog(L"OBJECTS", true, object->getId(), L"Started direct upload of file \"%ls\" to node %ls", fileName, object->getName());
   answer->setField(VID_REPORT_PROGRESS, static_cast<uint16_t>(1));
   // Registered before the client hears of it, so its first chunk finds the relay.
   registerAgentFileTransfer(request.getId(), connection, request.getFieldAsBoolean(VID_REPORT_PROGRESS));
   sendMessage(*answer);
}
