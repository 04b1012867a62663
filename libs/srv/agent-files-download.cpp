// Files received from the agent: one download at a time per connection,
// into a local file or handed message by message to a callback. The
// requester waits on the completion condition while the receiver's pool
// task writes the chunks; m_mutex guards the download state between them.
#include "ovsrv-agent-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovfileio.h>
#include <ovstreamcomp.h>
#include <ovtext.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#define DOWNLOAD_WAIT_SLICE 120 // seconds between checks of a running download

namespace
{
// An agent asked for a method this build cannot decompress would send
// chunks that can only fail.
OVCPStreamCompressionMethod DownloadCompressionMethod(OVCPStreamCompressionMethod method)
{
   std::unique_ptr<StreamCompressor> decompressor(StreamCompressor::create(method, false, STREAM_COMPRESSION_MAX_BLOCK));
   return (decompressor != nullptr) ? method : OVCP_COMPRESSION_NONE;
}

int OpenDownloadFile(const wchar_t *fileName, bool append)
{
   char *path = String(fileName).getUTF8String();
   int fd = open(path, append ? O_RDWR : (O_RDWR | O_CREAT | O_TRUNC), S_IRUSR | S_IWUSR);
   MemFree(path);
   if ((fd >= 0) && append && (lseek(fd, 0, SEEK_END) < 0))
   {
      close(fd);
      return -1;
   }
   return fd;
}
}

uint32_t AgentConnection::downloadFile(const wchar_t *remoteFile, const wchar_t *localFile, bool allowPathExpansion,
                                       std::function<void(uint64_t)> progress, OVCPStreamCompressionMethod compression)
{
   if (!m_connected)
      return ERR_NOT_CONNECTED;
   compression = (m_allowCompression && (m_protocolVersion > 3)) ? DownloadCompressionMethod(compression) : OVCP_COMPRESSION_NONE;

   OVCPMessage request(CMD_GET_AGENT_FILE, 0, m_protocolVersion);
   request.setField(VID_FILE_NAME, remoteFile);
   request.setField(VID_ALLOW_PATH_EXPANSION, allowPathExpansion);
   request.setField(VID_FILE_OFFSET, static_cast<uint32_t>(0));
   // Both from the method actually used: an agent told to compress without
   // a method would pick one this side may not decompress.
   request.setField(VID_ENABLE_COMPRESSION, compression != OVCP_COMPRESSION_NONE);
   request.setField(VID_COMPRESSION_METHOD, static_cast<int16_t>(compression));
   std::unique_ptr<OVCPMessage> reply(customRequest(&request, localFile, false, progress, nullptr));
   uint32_t rcc = (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : (m_connected ? ERR_REQUEST_TIMEOUT : ERR_CONNECTION_BROKEN);
   debugPrintf(5, L"Download request for file %ls RCC=%u (%ls)", remoteFile, rcc, AgentErrorCodeToText(rcc));
   return rcc;
}

OVCPMessage *AgentConnection::customRequest(OVCPMessage *request, const wchar_t *receiveFile, bool append,
                                            std::function<void(uint64_t)> progress, std::function<void(OVCPMessage *)> messageCallback)
{
   uint32_t requestId = generateRequestId();
   request->setId(requestId);
   bool download = (receiveFile != nullptr);
   if (download)
   {
      uint32_t rcc = prepareFileDownload(receiveFile, requestId, append, progress, messageCallback);
      if (rcc != ERR_SUCCESS)
      {
         auto reply = new OVCPMessage(CMD_REQUEST_COMPLETED, requestId, OVCP_VERSION);
         reply->setField(VID_RCC, rcc);
         return reply;
      }
   }

   OVCPMessage *reply = sendMessage(request) ? waitForMessage(CMD_REQUEST_COMPLETED, requestId, m_commandTimeout) : nullptr;
   if (!download)
      return reply;
   // A requester that gives up or is refused leaves no download behind: it
   // would refuse the next one and keep a callback into a finished call.
   if ((reply == nullptr) || (reply->getFieldAsUInt32(VID_RCC) != ERR_SUCCESS))
   {
      resetFileDownload();
      return reply;
   }
   reply->setField(VID_RCC, waitForDownload(reply));
   return reply;
}

uint32_t AgentConnection::waitForDownload(OVCPMessage *reply)
{
   while (!m_downloadCompleted.wait(downloadWaitSlice()))
   {
      if (time(nullptr) - m_lastDownloadActivity > static_cast<time_t>(m_downloadTimeout))
      {
         // The stalled download ends here, so the next one is not refused.
         resetFileDownload();
         return ERR_REQUEST_TIMEOUT;
      }
   }
   // A failed download's file is already gone: onFileDownload removed it.
   if (m_downloadSuccess)
      return reply->getFieldAsUInt32(VID_RCC);
   return m_connected ? ERR_FILE_TRANSFER_FAILED : ERR_CONNECTION_BROKEN;
}

// Until the download has been idle for longer than its time-out, at most
// one slice.
uint32_t AgentConnection::downloadWaitSlice() const
{
   time_t remaining = m_lastDownloadActivity + static_cast<time_t>(m_downloadTimeout) + 1 - time(nullptr);
   return static_cast<uint32_t>(std::clamp<time_t>(remaining, 1, DOWNLOAD_WAIT_SLICE)) * 1000;
}

uint32_t AgentConnection::prepareFileDownload(const wchar_t *fileName, uint32_t requestId, bool append,
                                              std::function<void(uint64_t)> progress, std::function<void(OVCPMessage *)> messageCallback)
{
   LockGuard lock(m_mutex);
   if (messageCallback)
   {
      m_downloadCompleted.reset();
      // No local file: a failure must not remove the previous download's.
      m_downloadFileName[0] = 0;
      m_downloadRequestId = requestId;
      m_lastDownloadActivity = time(nullptr);
      m_downloadProgressCallback = std::move(progress);
      m_downloadMessageCallback = std::move(messageCallback);
      return ERR_SUCCESS;
   }

   if (m_downloadFile != -1)
   {
      debugPrintf(4, L"AgentConnection::PrepareFileDownload(\"%ls\", append=%ls, rqId=%u): another download is in progress", fileName,
                  append ? L"true" : L"false", requestId);
      return ERR_RESOURCE_BUSY;
   }

   wcslcpy(m_downloadFileName, fileName, sizeof(m_downloadFileName) / sizeof(wchar_t));
   m_downloadCompleted.reset();
   delete m_streamDecompressor;
   m_streamDecompressor = nullptr;
   m_downloadFile = OpenDownloadFile(m_downloadFileName, append);
   if (m_downloadFile == -1)
   {
      debugPrintf(4, L"AgentConnection::PrepareFileDownload(\"%ls\", append=%ls, rqId=%u): cannot open file (%hs)", fileName,
                  append ? L"true" : L"false", requestId, strerror(errno));
      return ERR_FILE_OPEN_ERROR;
   }
   m_downloadRequestId = requestId;
   m_lastDownloadActivity = time(nullptr);
   m_downloadProgressCallback = std::move(progress);
   m_downloadMessageCallback = nullptr;
   return ERR_SUCCESS;
}

void AgentConnection::resetFileDownload()
{
   LockGuard lock(m_mutex);
   endDownload(false);
}

uint32_t AgentConnection::cancelFileDownload()
{
   OVCPMessage request(CMD_CANCEL_FILE_DOWNLOAD, 0, m_protocolVersion);
   request.setField(VID_REQUEST_ID, m_downloadRequestId);
   return executeRequest(&request, nullptr, false);
}

// Ends the running download, if any, once: its id is cleared, so a late
// chunk or abort of it, a disconnect or another end can no longer reach the
// next download or remove a completed file.
void AgentConnection::endDownload(bool success)
{
   LockGuard lock(m_mutex);
   if (m_downloadRequestId == 0)
      return;
   m_downloadRequestId = 0;
   if (m_downloadFile != -1)
   {
      close(m_downloadFile);
      m_downloadFile = -1;
   }
   m_downloadMessageCallback = nullptr;
   onFileDownload(success);
}

void AgentConnection::onFileDownload(bool success)
{
   if (!success)
      removeFailedDownloadFile();
   delete m_streamDecompressor;
   m_streamDecompressor = nullptr;
   m_downloadSuccess = success;
   m_downloadCompleted.set();
}

void AgentConnection::removeFailedDownloadFile()
{
   if (!m_deleteFileOnDownloadFailure || (m_downloadFileName[0] == 0))
      return;
   char *path = String(m_downloadFileName).getUTF8String();
   unlink(path);
   MemFree(path);
}

void AgentConnection::processFileData(OVCPMessage *msg)
{
   std::unique_ptr<OVCPMessage> owned(msg);
   LockGuard lock(m_mutex);
   if ((m_downloadRequestId == 0) || (msg->getId() != m_downloadRequestId))
      return;
   m_lastDownloadActivity = time(nullptr);
   if (m_downloadMessageCallback)
   {
      m_downloadMessageCallback(msg);
      if (msg->isEndOfFile())
         endDownload(true);
      else if (m_downloadProgressCallback)
         m_downloadProgressCallback(msg->getBinaryDataSize());
      return;
   }
   writeDownloadChunk(msg);
}

void AgentConnection::writeDownloadChunk(OVCPMessage *msg)
{
   if (m_downloadFile == -1)
   {
      endDownload(false);
      return;
   }
   const uint8_t *data = msg->getBinaryData();
   size_t size = msg->getBinaryDataSize();
   // Every compressed chunk starts with its header, however short: written
   // as it came, the header would end up inside the file.
   if (msg->isCompressedStream() && !DecompressStreamChunk(&m_streamDecompressor, msg->getBinaryData(), msg->getBinaryDataSize(), &data, &size))
   {
      debugPrintf(4, L"AgentConnection::processFileData: %ls for file \"%ls\"", L"stream decompression failed", m_downloadFileName);
      endDownload(false);
      return;
   }
   if (!WriteFully(m_downloadFile, data, size))
   {
      debugPrintf(4, L"AgentConnection::processFileData: %ls for file \"%ls\"", L"file write error", m_downloadFileName);
      endDownload(false);
      return;
   }
   if (msg->isEndOfFile())
   {
      endDownload(true);
      return;
   }
   if (m_downloadProgressCallback)
      m_downloadProgressCallback(static_cast<uint64_t>(lseek(m_downloadFile, 0, SEEK_CUR)));
}

void AgentConnection::processFileTransferAbort(OVCPMessage *msg)
{
   std::unique_ptr<OVCPMessage> owned(msg);
   LockGuard lock(m_mutex);
   if ((m_downloadRequestId == 0) || (msg->getId() != m_downloadRequestId))
      return;
   if (m_downloadMessageCallback)
      m_downloadMessageCallback(msg);
   endDownload(false);
}
