// The file chunks a client sends after a request opened a transfer: written
// into a file of the server's own store, or relayed to the agent that
// accepted the transfer (switching to a cache file when the agent is slower
// than the client), reported to the client, and ended by the last chunk, an
// abort, a failure, 60 idle seconds or the end of the session.
#include "agent-file-transfer.h"

#include "ovcore-comm-server-download.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdirs.h>
#include <ovrcc.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovthreadpool.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
// Beyond this many tasks queued for one relayed transfer, chunks go to disk.
constexpr int MAX_QUEUED_CHUNKS = 32;
constexpr time_t FILE_TRANSFER_IDLE_TIMEOUT = 60;
constexpr time_t DIRECT_PROGRESS_INTERVAL = 2;
constexpr uint32_t FINAL_CONFIRMATION_TIMEOUT_MS = 60000;
} // namespace

void ClientSession::queueSerializedTask(const wchar_t *key, std::function<void()> task)
{
   incPendingRequests();
   ThreadPoolExecuteSerialized(g_clientThreadPool, key,
                               [this, task = std::move(task)]()
                               {
                                  task();
                                  decPendingRequests();
                               });
}

void ClientSession::queueFileTransferTask(std::function<void()> task)
{
   wchar_t key[32];
   swprintf(key, 32, L"FT_%d", m_id);
   queueSerializedTask(key, std::move(task));
}

bool ClientSession::registerServerFileTransfer(uint32_t requestId, ServerDownloadFileInfo *file)
{
   std::unique_ptr<ServerDownloadFileInfo> owned(file);
   {
      LockGuard guard(m_downloadFilesLock);
      if (m_downloadFiles.emplace(requestId, std::move(owned)).second)
         return true;
   }
   owned->close(false, true, false);
   return false;
}

bool ClientSession::openReceivedFile(ServerDownloadFileInfo *file)
{
   return file->open();
}

bool ClientSession::openServerFileTransfer(uint32_t requestId, ServerDownloadFileInfo *file)
{
   if (!openReceivedFile(file))
   {
      // The file was made for this transfer before the open, and no one
      // else will remove it.
      file->close(false, true, false);
      delete file;
      sendResult(requestId, RCC_IO_ERROR);
      return false;
   }
   if (!registerServerFileTransfer(requestId, file))
   {
      sendResult(requestId, RCC_IO_ERROR);
      return false;
   }
   return true;
}

void ClientSession::registerAgentFileTransfer(uint32_t requestId, const std::shared_ptr<AgentConnection> &connection, bool reportProgress)
{
   auto transfer = std::make_shared<AgentFileTransfer>(connection, m_id, requestId, reportProgress);
   LockGuard guard(m_agentFileTransfersLock);
   m_agentFileTransfers[requestId] = transfer;
}

void ClientSession::processFileTransferMessage(OVCPMessage *chunk)
{
   if (receiveServerFileChunk(*chunk))
      delete chunk;
   else
      relayFileChunk(chunk);
}

// Chunks of one session run one at a time, and only they and the idle check
// (queued under the same key) remove entries, so the file is used outside
// the lock: closing may run its creator's completion, which notifies sessions.
bool ClientSession::receiveServerFileChunk(const OVCPMessage &chunk)
{
   ServerDownloadFileInfo *file;
   {
      LockGuard guard(m_downloadFilesLock);
      auto entry = m_downloadFiles.find(chunk.getId());
      if (entry == m_downloadFiles.end())
         return false;
      file = entry->second.get();
   }
   if (chunk.getCode() == CMD_FILE_DATA)
   {
      if (!file->write(chunk.getBinaryData(), chunk.getBinaryDataSize(), chunk.isCompressedStream()))
      {
         debugPrintf(6, L"I/O error");
         file->close(false, true, false);
         sendResult(chunk.getId(), RCC_IO_ERROR);
      }
      else if (chunk.isEndOfFile())
      {
         debugPrintf(6, L"Got end of file marker");
         // Success only once the last bytes reached the disk.
         sendResult(chunk.getId(), file->close(true, true, false) ? RCC_SUCCESS : RCC_IO_ERROR);
      }
      else
      {
         return true;
      }
   }
   else
   {
      file->close(false, true, false);
   }
   LockGuard guard(m_downloadFilesLock);
   m_downloadFiles.erase(chunk.getId());
   return true;
}

std::shared_ptr<AgentFileTransfer> ClientSession::findAgentFileTransfer(uint32_t requestId)
{
   LockGuard guard(m_agentFileTransfersLock);
   auto entry = m_agentFileTransfers.find(requestId);
   return (entry != m_agentFileTransfers.end()) ? entry->second : nullptr;
}

void ClientSession::removeAgentFileTransfer(const AgentFileTransfer &transfer)
{
   LockGuard guard(m_agentFileTransfersLock);
   auto entry = m_agentFileTransfers.find(transfer.requestId);
   if ((entry != m_agentFileTransfers.end()) && (entry->second.get() == &transfer))
      m_agentFileTransfers.erase(entry);
}

void ClientSession::relayFileChunk(OVCPMessage *chunk)
{
   std::shared_ptr<AgentFileTransfer> transfer = findAgentFileTransfer(chunk->getId());
   if (transfer == nullptr)
   {
      debugPrintf(4, L"Out of state message (ID: %d)", chunk->getId());
      delete chunk;
      return;
   }
   transfer->lastActivity = time(nullptr);
   if (chunk->getCode() == CMD_ABORT_FILE_TRANSFER)
   {
      cancelAgentFileTransfer(transfer, chunk);
      return;
   }

   if (!transfer->isCaching() && (ThreadPoolGetSerializedRequestCount(g_clientThreadPool, transfer->key) > MAX_QUEUED_CHUNKS))
   {
      debugPrintf(6, L"Slow file send to agent (request ID %u), start caching on file system", transfer->requestId);
      wchar_t dataFolder[MAX_PATH];
      GetOrvaneDirectory(ovDirData, dataFolder);
      transfer->startCaching(dataFolder);
      queueSerializedTask(transfer->key, [this, transfer]() { agentFileTransferFromFile(transfer); });
   }
   if (!transfer->isCaching())
   {
      queueSerializedTask(transfer->key, [this, transfer, chunk]() { sendAgentFileTransferMessage(transfer, chunk); });
      return;
   }
   if (!transfer->appendToCache(*chunk))
   {
      debugPrintf(6, L"Error writing to file transfer cache file (request ID %u): %hs", transfer->requestId, strerror(errno));
      sendResult(transfer->requestId, RCC_COMM_FAILURE);
      transfer->fail();
      removeAgentFileTransfer(*transfer);
   }
   delete chunk;
}

void ClientSession::cancelAgentFileTransfer(const std::shared_ptr<AgentFileTransfer> &transfer, OVCPMessage *abort)
{
   transfer->fail();
   queueSerializedTask(transfer->key, [this, transfer, abort]() { sendAgentFileTransferMessage(transfer, abort); });
   removeAgentFileTransfer(*transfer);
}

void ClientSession::sendFileTransferProgress(AgentFileTransfer *transfer, uint64_t bytes, time_t interval)
{
   if (!transfer->reportProgress)
      return;
   transfer->bytesSent += bytes;
   time_t now = time(nullptr);
   if (now - transfer->lastProgressReport < interval)
      return;
   OVCPMessage progress(CMD_REQUEST_COMPLETED, transfer->requestId);
   progress.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   progress.setField(VID_FILE_SIZE, transfer->bytesSent);
   sendMessage(progress);
   transfer->lastProgressReport = now;
}

void ClientSession::sendAgentFileTransferMessage(const std::shared_ptr<AgentFileTransfer> &transfer, OVCPMessage *chunk)
{
   bool sent = transfer->connection->sendMessage(chunk);
   if (chunk->getCode() == CMD_FILE_DATA)
   {
      if (!sent)
      {
         debugPrintf(6, L"Error while sending file to agent (request ID %u)", transfer->requestId);
         transfer->fail();
         removeAgentFileTransfer(*transfer);
         sendResult(transfer->requestId, RCC_COMM_FAILURE);
      }
      else if (chunk->isEndOfFile())
      {
         debugPrintf(6, L"Got end of file marker for request ID %u", transfer->requestId);
         transfer->complete();
         std::shared_ptr<AgentConnection> connection = transfer->connection;
         uint32_t requestId = transfer->requestId;
         queueSerializedTask(transfer->key, [this, connection, requestId]() { finalizeFileTransferToAgent(connection, requestId); });
         removeAgentFileTransfer(*transfer);
      }
      else
      {
         sendFileTransferProgress(transfer.get(), FileChunkDataSize(chunk->getFlags(), chunk->getBinaryData(), chunk->getBinaryDataSize()),
                                  DIRECT_PROGRESS_INTERVAL);
      }
   }
   delete chunk;
}

void ClientSession::finalizeFileTransferToAgent(const std::shared_ptr<AgentConnection> &connection, uint32_t requestId)
{
   debugPrintf(6, L"Waiting for final file transfer confirmation from agent for request ID %u", requestId);
   uint32_t agentError = connection->waitForRCC(requestId, FINAL_CONFIRMATION_TIMEOUT_MS);
   debugPrintf(6, L"File transfer request %u: %ls", requestId, AgentErrorCodeToText(agentError));
   OVCPMessage reply(CMD_REQUEST_COMPLETED, requestId);
   reply.setEndOfSequence();
   reply.setField(VID_RCC, AgentErrorToRCC(agentError));
   sendMessage(reply);
}

bool ClientSession::checkFileTransfer(uint32_t requestId, ServerDownloadFileInfo *file, time_t now)
{
   if (now - file->getLastUpdateTime() <= FILE_TRANSFER_IDLE_TIMEOUT)
      return false;
   debugPrintf(3, L"File transfer [%u] for file \"%ls\" cancelled by timeout", requestId, file->getFileName());
   file->close(false, true, false);
   return true;
}

void ClientSession::checkFileTransfers(time_t now)
{
   std::vector<std::pair<uint32_t, ServerDownloadFileInfo *>> files;
   {
      LockGuard guard(m_downloadFilesLock);
      for (auto &entry : m_downloadFiles)
         files.emplace_back(entry.first, entry.second.get());
   }
   for (auto &[requestId, file] : files)
   {
      if (!checkFileTransfer(requestId, file, now))
         continue;
      LockGuard guard(m_downloadFilesLock);
      m_downloadFiles.erase(requestId);
   }

   // A client that stops sending would otherwise hold the agent's transfer
   // and the draining task for the life of the session.
   std::vector<std::shared_ptr<AgentFileTransfer>> idle;
   {
      LockGuard guard(m_agentFileTransfersLock);
      for (auto &entry : m_agentFileTransfers)
         if (now - entry.second->lastActivity.load() > FILE_TRANSFER_IDLE_TIMEOUT)
            idle.push_back(entry.second);
   }
   for (const std::shared_ptr<AgentFileTransfer> &transfer : idle)
   {
      debugPrintf(3, L"File transfer [%u] to agent cancelled by timeout", transfer->requestId);
      auto abort = new OVCPMessage(CMD_ABORT_FILE_TRANSFER, transfer->requestId);
      abort->setBinaryData(nullptr, 0);
      cancelAgentFileTransfer(transfer, abort);
   }
}

void ClientSession::cancelAgentFileTransfers()
{
   std::map<uint32_t, std::shared_ptr<AgentFileTransfer>> transfers;
   {
      LockGuard guard(m_agentFileTransfersLock);
      transfers = m_agentFileTransfers;
   }
   for (auto &entry : transfers)
   {
      debugPrintf(5, L"File transfer [%u] to agent cancelled on session shutdown", entry.first);
      auto abort = new OVCPMessage(CMD_ABORT_FILE_TRANSFER, entry.first);
      abort->setBinaryData(nullptr, 0);
      cancelAgentFileTransfer(entry.second, abort);
   }
}

void ClientSession::closeServerFileTransfers()
{
   std::map<uint32_t, std::unique_ptr<ServerDownloadFileInfo>> files;
   {
      LockGuard guard(m_downloadFilesLock);
      files.swap(m_downloadFiles);
   }
   for (auto &entry : files)
      entry.second->close(false, true, false);
}
