// Files sent to the agent: user files with resume of a partly transferred
// copy, and agent upgrade packages into the agent's staging area.
#include "agent-files.h"
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-file-transfer.h>
#include <ovfilehash.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#define UPLOAD_RESUME_NONE    0 // replace what the agent holds
#define UPLOAD_RESUME_ASK     1 // let the agent offer to append
#define UPLOAD_RESUME_APPEND  2

#define UPLOAD_KEEPALIVE_INTERVAL 5 // seconds
#define UPLOAD_KEEPALIVE_CALLS    8 // progress calls between keep-alives

namespace
{
time_t UploadFileModificationTime(const wchar_t *file)
{
   char *path = String(file).getUTF8String();
   struct stat st;
   int rc = stat(path, &st);
   MemFree(path);
   return (rc == 0) ? st.st_mtime : 0;
}

// Counts what went out and keeps the link alive while a long stream leaves
// no room for the agent's own replies to show the link is up.
class UploadProgressTracker
{
   AgentConnection *m_connection;
   std::function<void(uint64_t)> m_onBytesSent;
   const std::function<void(uint64_t)> &m_progress;
   uint64_t m_lastPosition;
   time_t m_lastKeepAlive;
   int m_calls = 0;

 public:
   UploadProgressTracker(AgentConnection *connection, std::function<void(uint64_t)> onBytesSent,
                         const std::function<void(uint64_t)> &progress, uint64_t offset)
       : m_connection(connection), m_onBytesSent(std::move(onBytesSent)), m_progress(progress), m_lastPosition(offset),
         m_lastKeepAlive(time(nullptr))
   {
   }

   void update(uint64_t position)
   {
      m_onBytesSent(position - m_lastPosition);
      m_lastPosition = position;
      m_calls++;
      time_t now = time(nullptr);
      if ((now - m_lastKeepAlive > UPLOAD_KEEPALIVE_INTERVAL) || (m_calls > UPLOAD_KEEPALIVE_CALLS))
      {
         m_connection->nop();
         m_lastKeepAlive = now;
         m_calls = 0;
      }
      if (m_progress)
         m_progress(position);
   }
};
}

uint32_t AgentConnection::announceUpload(uint32_t requestId, const wchar_t *localFile, const wchar_t *destination, bool allowPathExpansion,
                                         time_t modificationTime, int resumeMode, OVCPMessage **reply)
{
   OVCPMessage msg(0, requestId, m_protocolVersion);
   if ((destination != nullptr) && (*destination != 0))
   {
      msg.setCode(CMD_UPLOAD_USER_FILE_TO_AGENT);
      msg.setField(VID_OVERWRITE, static_cast<int16_t>(1));
      msg.setField(VID_FILE_NAME, destination);
      msg.setField(VID_ALLOW_PATH_EXPANSION, allowPathExpansion);
   }
   else
   {
      msg.setCode(CMD_TRANSFER_FILE);
      msg.setField(VID_FILE_NAME, RemoteFileBaseName(localFile));
   }
   msg.setFieldFromTime(VID_MODIFICATION_TIME, modificationTime);
   msg.setField(VID_RESUME_MODE, static_cast<int16_t>(resumeMode));
   return executeRequestKeepingReply(&msg, reply, false);
}

uint32_t AgentConnection::uploadFile(const wchar_t *localFile, const wchar_t *destination, bool allowPathExpansion,
                                     std::function<void(uint64_t)> progress, OVCPStreamCompressionMethod compression, uint32_t bandwidthLimit)
{
   if (!m_connected)
      return ERR_NOT_CONNECTED;
   if (!m_allowCompression || (m_protocolVersion <= 3))
      compression = OVCP_COMPRESSION_NONE;

   uint32_t requestId = generateRequestId();
   time_t modificationTime = UploadFileModificationTime(localFile);
   off_t offset = 0;
   int resumeMode = UPLOAD_RESUME_ASK;
   uint32_t rcc;
   while (true)
   {
      OVCPMessage *reply = nullptr;
      rcc = announceUpload(requestId, localFile, destination, allowPathExpansion, modificationTime, resumeMode, &reply);
      std::unique_ptr<OVCPMessage> owned(reply);
      // The agent offers to append only when asked; an offer after the
      // choice was made would repeat for ever, so it ends the upload.
      if ((rcc != ERR_FILE_APPEND_POSSIBLE) || (resumeMode != UPLOAD_RESUME_ASK))
         break;
      off_t agentSize = static_cast<off_t>(reply->getFieldAsUInt64(VID_FILE_SIZE));
      uint8_t agentHash[MD5_DIGEST_SIZE] = {};
      reply->getFieldAsBinary(VID_FILE_MD5, agentHash, sizeof(agentHash));
      uint8_t localHash[MD5_DIGEST_SIZE];
      if (CalculateFileMD5Hash(localFile, localHash, static_cast<uint64_t>(agentSize)) && (memcmp(localHash, agentHash, MD5_DIGEST_SIZE) == 0))
      {
         offset = agentSize;
         resumeMode = UPLOAD_RESUME_APPEND;
      }
      else
      {
         resumeMode = UPLOAD_RESUME_NONE;
      }
   }
   if (rcc != ERR_SUCCESS)
      return rcc;

   debugPrintf(5, L"Sending file \"%ls\" to agent %ls compression", localFile, (compression != OVCP_COMPRESSION_NONE) ? L"with" : L"without");
   return streamFileToAgent(localFile, requestId, offset, compression, progress, bandwidthLimit);
}

uint32_t AgentConnection::streamFileToAgent(const wchar_t *localFile, uint32_t requestId, off_t offset, OVCPStreamCompressionMethod compression,
                                            std::function<void(uint64_t)> progress, uint32_t bandwidthLimit)
{
   std::shared_ptr<AbstractCommChannel> channel = acquireChannel();
   if (channel == nullptr)
      return ERR_CONNECTION_BROKEN;

   m_fileUploadInProgress = true;
   std::shared_ptr<OVCPEncryptionContext> encryptionContext = acquireEncryptionContext();
   UploadProgressTracker tracker(this, [this](uint64_t bytes) { onBytesSent(bytes); }, progress, static_cast<uint64_t>(offset));
   bool sent = SendFileOverOVCP(channel.get(), requestId, localFile, encryptionContext.get(), offset,
                                [&tracker](uint64_t position) { tracker.update(position); }, &m_sendMutex, compression, nullptr,
                                bandwidthLimit);
   uint32_t rcc = sent ? waitForRCC(requestId, std::max<uint32_t>(m_commandTimeout, 30000)) : ERR_IO_FAILURE;
   m_fileUploadInProgress = false;
   return rcc;
}

uint32_t AgentConnection::uploadAgentUpgradePackage(const wchar_t *packageFile, uint32_t *uploadId, std::function<void(uint64_t)> progress,
                                                    uint32_t bandwidthLimit)
{
   if (!m_connected)
      return ERR_NOT_CONNECTED;
   OVCPMessage request(CMD_UPLOAD_AGENT_UPGRADE_PACKAGE, 0, m_protocolVersion);
   uint32_t rcc = executeRequest(&request);
   if (rcc != ERR_SUCCESS)
      return rcc;

   debugPrintf(5, L"Streaming agent upgrade package \"%ls\" into private staging area", packageFile);
   rcc = streamFileToAgent(packageFile, request.getId(), 0, OVCP_COMPRESSION_NONE, progress, bandwidthLimit);
   if (rcc == ERR_SUCCESS)
      *uploadId = request.getId();
   return rcc;
}

uint32_t AgentConnection::startUpgrade(const wchar_t *packageName, uint32_t uploadId, const wchar_t *packageFile)
{
   if (!m_connected)
      return ERR_NOT_CONNECTED;
   OVCPMessage request(CMD_UPGRADE_AGENT, 0, m_protocolVersion);
   if (uploadId != 0)
      request.setField(VID_PACKAGE_UPLOAD_ID, uploadId);
   else
      request.setField(VID_FILE_NAME, RemoteFileBaseName(packageName));
   if (packageFile != nullptr)
   {
      uint8_t hash[SHA256_DIGEST_SIZE];
      if (!CalculateFileSHA256Hash(packageFile, hash))
      {
         debugPrintf(3, L"startUpgrade: cannot calculate SHA256 hash of package file \"%ls\"", packageFile);
         return ERR_IO_FAILURE;
      }
      request.setField(VID_FILE_SHA256, hash, sizeof(hash));
   }
   return executeRequest(&request, nullptr, true, std::max<uint32_t>(m_commandTimeout, 90000));
}

uint32_t AgentConnection::installPackage(const wchar_t *packageFile, const wchar_t *packageType, const wchar_t *command)
{
   OVCPMessage request(CMD_INSTALL_PACKAGE, 0, m_protocolVersion);
   request.setField(VID_FILE_NAME, RemoteFileBaseName(packageFile));
   if (packageType != nullptr)
      request.setField(VID_PACKAGE_TYPE, packageType);
   if (command != nullptr)
      request.setField(VID_COMMAND, command);
   return executeRequest(&request);
}
