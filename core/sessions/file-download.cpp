// A client's download of a file from a node's agent: its stat, the transfer relayed to the
// session, following the file when asked, and the replies that open and close it.
#include "ovcore-sessions-file-download.h"

#include "ovcore-comm-agent-connection.h"
#include "ovcore-sessions-file-monitoring.h"
#include "ovcore-nodes-node.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <openssl/evp.h>

#include <vector>

// Carries out one agent file download on a pool thread, from connecting to the agent to the last
// reply. run() opens the connection, transfer() asks for the file's stat, sends the first reply
// and relays the data, and sendFinalReply() closes the request. If following was asked for and the
// transfer succeeded, the session is then added to FileMonitoringList. The file ID built in the
// constructor links these steps: it names the transfer, the monitor entry and the file in the
// client's reply. The session may be null, and then nothing is sent.
#define DEBUG_TAG L"file.download"

// Field of the abort sent to the client before a failed download's reply.
#define VID_ABORT_FIELD_609 609

FileDownloadTask::FileDownloadTask(const std::shared_ptr<Node> &node, ClientSession *session, uint32_t requestId, const wchar_t *remoteFile,
                                   bool nameExpanded, uint64_t maxSize, bool follow)
    : m_node(node), m_session(session), m_requestId(requestId), m_fileId(buildFileId(remoteFile, node->getId())), m_remoteFile(remoteFile),
      m_maxSize(maxSize), m_follow(follow), m_nameExpanded(nameExpanded)
{
   // The count is raised at construction, so it also covers the time the task waits in the pool
   // queue.
   if (m_session != nullptr)
      m_session->incPendingRequests();
   ovlog_debug_tag(DEBUG_TAG, 5, L"Download task created for file %ls at node %ls, monitor = %ls", remoteFile, node->getName(),
                   follow ? L"true" : L"false");
}

// Lowering the count here balances the constructor on every way out of run(), and also if the task
// is dropped without running.
FileDownloadTask::~FileDownloadTask()
{
   if (m_session != nullptr)
      m_session->decPendingRequests();
}

// The ID depends on nothing but path and node, so two downloads of the same file get the same one
// and an existing following can be found. For node 42 it is "agent-file-", 32 hex digits and
// "-42".
String FileDownloadTask::buildFileId(const wchar_t *remoteFile, uint32_t nodeId)
{
   size_t units = wchar_utf16_len(remoteFile, -1);
   // The extra unit is room for the terminator. The loop below stops at units, so the terminator
   // is not hashed.
   std::vector<uint16_t> utf16(units + 1);
   wchar_to_utf16(remoteFile, -1, utf16.data(), utf16.size());
   std::vector<uint8_t> bytes;
   bytes.reserve(units * 2);
   for (size_t i = 0; i < units; i++)
   {
      // The low byte goes first, whatever the host's byte order or width of wchar_t. The letter
      // "a" becomes 61 00 in hex. Changing this would change every ID.
      bytes.push_back(static_cast<uint8_t>(utf16[i] & 0xFF));
      bytes.push_back(static_cast<uint8_t>(utf16[i] >> 8));
   }
   uint8_t hash[16];
   unsigned int hashSize = 0;
   EVP_Digest(bytes.data(), bytes.size(), hash, &hashSize, EVP_md5(), nullptr);
   wchar_t hex[33];
   BinToStrW(hash, sizeof(hash), hex);
   return String(L"agent-file-") + hex + L"-" + String::format(L"%u", nodeId);
}

void FileDownloadTask::run()
{
   // Without following, the ID stays null and is left out of the first reply.
   uuid monitorId = m_follow ? uuid::generate() : uuid();
   std::shared_ptr<AgentConnectionEx> connection = m_node->createAgentConnection();
   uint32_t agentError;
   if (connection == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Agent connection not available for file %ls@%ls", m_remoteFile.cstr(), m_node->getName());
      // Without a connection no first reply is sent; the client gets just the abort and the final
      // reply.
      agentError = ERR_CONNECT_FAILED;
   }
   else
   {
      agentError = transfer(connection, monitorId);
   }
   sendFinalReply(agentError);
   // This also runs when the file was already being followed, so the session gets an entry with
   // its own monitor ID. A failed download adds none.
   if ((agentError == ERR_SUCCESS) && m_follow)
      FileMonitoringList::add(m_node, connection, m_session, m_fileId, monitorId);
}

uint32_t FileDownloadTask::transfer(const std::shared_ptr<AgentConnectionEx> &connection, const uuid &monitorId)
{
   const wchar_t *remoteFile = m_remoteFile.cstr();
   const wchar_t *nodeName = m_node->getName();
   connection->setDeleteFileOnDownloadFailure(false);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Sending file stat request for file %ls@%ls", remoteFile, nodeName);
   OVCPMessage stat(CMD_GET_FILE_DETAILS, connection->generateRequestId(), connection->getProtocolVersion());
   stat.setField(VID_FILE_NAME, m_remoteFile);
   // A request that could not be sent and one that timed out both leave a null reply, and both are
   // reported as a failed connection.
   std::unique_ptr<OVCPMessage> statReply(
      connection->sendMessage(&stat) ? connection->waitForMessage(CMD_REQUEST_COMPLETED, stat.getId(), connection->getCommandTimeout()) : nullptr);
   if (statReply == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Stat request for file %ls@%ls timeout", remoteFile, nodeName);
      return ERR_CONNECT_FAILED;
   }
   m_fileSize = statReply->getFieldAsUInt64(VID_FILE_SIZE);
   // The first reply goes out whatever the stat returned and carries no result code. A stat error
   // reaches the client through the abort and the final reply.
   sendFirstReply(monitorId);
   uint32_t agentError = statReply->getFieldAsUInt32(VID_RCC);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Stat request for file %ls@%ls RCC=%u (%ls)", remoteFile, nodeName, agentError, AgentErrorCodeToText(agentError));
   if (agentError != ERR_SUCCESS)
      return agentError;

   ovlog_debug_tag(DEBUG_TAG, 5, L"Sending download request for file %ls@%ls", remoteFile, nodeName);
   OVCPMessage request(CMD_GET_AGENT_FILE, 0, connection->getProtocolVersion());
   request.setField(VID_FILE_NAME, m_remoteFile);
   request.setField(VID_ALLOW_PATH_EXPANSION, static_cast<int16_t>(m_nameExpanded ? 1 : 0));
   // A limit below the file size becomes a negative offset: limit 1000 on a file of 5000 bytes
   // sends -1000. A limit of 10000 sends 0, and so does a limit of 0, which therefore does not
   // restrict the download.
   request.setField(VID_FILE_OFFSET, (m_maxSize < m_fileSize) ? static_cast<int32_t>(-static_cast<int64_t>(m_maxSize)) : 0);
   // The agent is asked to follow the file just when no following of it is registered yet; a
   // second request would duplicate the one under way.
   bool startFollowing = m_follow && !FileMonitoringList::isMonitored(m_node->getId(), m_fileId);
   request.setField(VID_FILE_FOLLOW, static_cast<int16_t>(startFollowing ? 1 : 0));
   request.setField(VID_NAME, m_fileId);
   bool compression = (m_session == nullptr) || m_session->isCompressionEnabled();
   request.setField(VID_ENABLE_COMPRESSION, static_cast<int16_t>(compression ? 1 : 0));
   // The agent's messages carry the connection's own request ID. It is replaced by the client's,
   // or the client could not match the data to its download.
   auto relay = [this](OVCPMessage *msg) {
      msg->setId(m_requestId);
      if (m_session != nullptr)
         m_session->sendMessage(*msg);
   };
   // A null result means the agent gave no final answer. The state of the connection then tells a
   // timeout from a broken link.
   std::unique_ptr<OVCPMessage> reply(connection->customRequest(&request, m_fileId, false, nullptr, relay));
   if (reply != nullptr)
      agentError = reply->getFieldAsUInt32(VID_RCC);
   else
      agentError = connection->isConnected() ? ERR_REQUEST_TIMEOUT : ERR_CONNECTION_BROKEN;
   ovlog_debug_tag(DEBUG_TAG, 5, L"Download request for file %ls@%ls RCC=%u (%ls)", remoteFile, nodeName, agentError, AgentErrorCodeToText(agentError));
   return agentError;
}

// Gives the client what it needs before the data arrives: the size, the file ID and, when
// following, the monitor ID. Either ID can later be sent to cancelFileMonitoring.
void FileDownloadTask::sendFirstReply(const uuid &monitorId)
{
   if (m_session == nullptr)
      return;
   OVCPMessage reply(CMD_REQUEST_COMPLETED, m_requestId);
   reply.setField(VID_FILE_SIZE, static_cast<int64_t>(m_fileSize));
   reply.setField(VID_NAME, m_fileId);
   reply.setField(VID_FILE_NAME, m_remoteFile);
   if (m_follow)
      reply.setField(VID_MONITOR_ID, monitorId);
   m_session->sendMessage(reply);
}

void FileDownloadTask::sendFinalReply(uint32_t agentError)
{
   if (m_session == nullptr)
      return;
   // The abort goes ahead of the error reply so that the client ends the transfer before the
   // request completes. It is sent even if no data was relayed.
   if (agentError != ERR_SUCCESS)
   {
      OVCPMessage abort(CMD_ABORT_FILE_TRANSFER, m_requestId);
      abort.setField(VID_ABORT_FIELD_609, static_cast<int16_t>(0));
      m_session->sendMessage(abort);
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, m_requestId);
   // Agent errors are a code set of their own, so a failure is translated before it goes into the
   // field the client reads as an RCC.
   reply.setField(VID_RCC, (agentError == ERR_SUCCESS) ? static_cast<uint32_t>(RCC_SUCCESS) : AgentErrorToRCC(agentError));
   m_session->sendMessage(reply);
}
