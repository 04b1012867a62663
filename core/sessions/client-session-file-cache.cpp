// Draining a relayed transfer's cache file: the messages the chunk task
// appended are sent to the agent as they stand, in order, while the
// draining task checks now and then that the agent still answers.
#include "agent-file-transfer.h"

#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t CACHE_DRAIN_COMMAND_TIMEOUT_MS = 60000;
constexpr size_t CACHE_READ_BUFFER_SIZE = 32832;
constexpr time_t CACHE_PROGRESS_INTERVAL = 5;
constexpr time_t AGENT_CHECK_INTERVAL = 5;
constexpr int AGENT_CHECK_MESSAGES = 9;
} // namespace

void ClientSession::agentFileTransferFromFile(const std::shared_ptr<AgentFileTransfer> &transfer)
{
   transfer->connection->setCommandTimeout(CACHE_DRAIN_COMMAND_TIMEOUT_MS);
   bool success = true;
   while (success && transfer->waitForCachedData())
      success = sendDataFromCacheFile(transfer.get());
   if (success && !transfer->isFailed() && sendDataFromCacheFile(transfer.get()))
   {
      debugPrintf(6, L"Got end of file marker for request ID %u", transfer->requestId);
      std::shared_ptr<AgentConnection> connection = transfer->connection;
      uint32_t requestId = transfer->requestId;
      queueSerializedTask(transfer->key, [this, connection, requestId]() { finalizeFileTransferToAgent(connection, requestId); });
      removeAgentFileTransfer(*transfer);
      return;
   }

   transfer->fail();
   sendResult(transfer->requestId, RCC_IO_ERROR);
   OVCP_MESSAGE *end = CreateRawOVCPMessage(CMD_FILE_DATA, transfer->requestId, MF_END_OF_FILE | MF_STREAM, nullptr, 0);
   transfer->connection->sendRawMessage(end);
   MemFree(end);
   removeAgentFileTransfer(*transfer);
}

bool ClientSession::sendDataFromCacheFile(AgentFileTransfer *transfer)
{
   std::string fileName;
   if (!transfer->takeCachedData(&fileName))
      return true;
   FILE *file = fopen(fileName.c_str(), "rb");
   if (file == nullptr)
   {
      debugPrintf(6, L"Cannot open file transfer cache file %hs (%hs)", fileName.c_str(), strerror(errno));
      unlink(fileName.c_str());
      return false;
   }

   std::vector<uint8_t> buffer(CACHE_READ_BUFFER_SIZE);
   time_t lastCheck = time(nullptr);
   int messagesSinceCheck = 0;
   bool success = false;
   for (;;)
   {
      size_t bytes = fread(buffer.data(), 1, OVCP_HEADER_SIZE, file);
      if (bytes == 0)
      {
         if (ferror(file))
            debugPrintf(6, L"Cannot read file transfer cache file %hs (%hs)", fileName.c_str(), strerror(errno));
         else
            success = true;
         break;
      }
      auto header = reinterpret_cast<OVCP_MESSAGE *>(buffer.data());
      size_t size = ntohl(header->size);
      if ((bytes < OVCP_HEADER_SIZE) || (size < OVCP_HEADER_SIZE))
      {
         debugPrintf(6, L"Corrupted file transfer cache file %hs", fileName.c_str());
         break;
      }
      if (size > buffer.size())
      {
         buffer.resize(size);
         header = reinterpret_cast<OVCP_MESSAGE *>(buffer.data());
      }
      bytes = fread(buffer.data() + OVCP_HEADER_SIZE, 1, size - OVCP_HEADER_SIZE, file);
      if (bytes < size - OVCP_HEADER_SIZE)
      {
         if (ferror(file))
            debugPrintf(6, L"Cannot read file transfer cache file %hs (%hs)", fileName.c_str(), strerror(errno));
         else
            debugPrintf(6, L"Corrupted file transfer cache file %hs", fileName.c_str());
         break;
      }
      if (!transfer->connection->sendRawMessage(header))
      {
         debugPrintf(6, L"Cannot send data from file transfer cache file %hs", fileName.c_str());
         break;
      }

      messagesSinceCheck++;
      time_t now = time(nullptr);
      if ((now - lastCheck > AGENT_CHECK_INTERVAL) || (messagesSinceCheck == AGENT_CHECK_MESSAGES))
      {
         uint32_t agentError = transfer->connection->nop();
         if (agentError != ERR_SUCCESS)
         {
            debugPrintf(6, L"Agent connection validation failed for file transfer %u (%ls)", transfer->requestId,
                        AgentErrorCodeToText(agentError));
            break;
         }
         messagesSinceCheck = 0;
         lastCheck = now;
      }
      sendFileTransferProgress(transfer, FileChunkDataSize(ntohs(header->flags), header->payload(), ntohl(header->numFields)),
                               CACHE_PROGRESS_INTERVAL);
   }
   fclose(file);
   unlink(fileName.c_str());
   return success;
}
