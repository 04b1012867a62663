// A relayed file transfer's state and its cache file in the data folder:
// appended by the chunk task, taken for draining by the draining task.
#include "agent-file-transfer.h"

#include <ovcp.h>
#include <ovsrv-agent-connection.h>
#include <ovunicode.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

AgentFileTransfer::AgentFileTransfer(const std::shared_ptr<AgentConnection> &connection, int32_t sessionId, uint32_t requestId,
                                     bool reportProgress)
    : connection(connection), requestId(requestId), reportProgress(reportProgress), lastProgressReport(time(nullptr)),
      lastActivity(time(nullptr))
{
   swprintf(key, sizeof(key) / sizeof(wchar_t), L"FT_%d_%u", sessionId, requestId);
}

AgentFileTransfer::~AgentFileTransfer()
{
   if (!m_cacheFile.empty())
   {
      unlink(m_cacheFile.c_str());
      unlink((m_cacheFile + ".out").c_str());
   }
}

bool AgentFileTransfer::isCaching()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return !m_cacheFile.empty();
}

bool AgentFileTransfer::isActive()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_active;
}

bool AgentFileTransfer::isFailed()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_failed;
}

void AgentFileTransfer::startCaching(const wchar_t *dataFolder)
{
   char *folder = UTF8StringFromWideString(dataFolder);
   char *name = UTF8StringFromWideString(key);
   std::lock_guard<std::mutex> guard(m_lock);
   m_cacheFile = std::string(folder) + "/" + name;
   free(folder);
   free(name);
}

bool AgentFileTransfer::appendToCache(const OVCPMessage &chunk)
{
   OVCP_MESSAGE *raw = chunk.serialize((connection->getProtocolVersion() > 3) && connection->isCompressionAllowed());
   size_t size = ntohl(raw->size);
   std::lock_guard<std::mutex> guard(m_lock);
   int fd = open(m_cacheFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
   bool written = false;
   if (fd != -1)
   {
      written = (write(fd, raw, size) == static_cast<ssize_t>(size));
      int error = errno;
      written = (close(fd) == 0) && written;
      if (!written && (error != 0))
         errno = error;
   }
   MemFree(raw);
   if (written)
   {
      m_cached = true;
      if (chunk.isEndOfFile())
         m_active = false;
      m_changed.notify_all();
   }
   return written;
}

bool AgentFileTransfer::takeCachedData(std::string *outFile)
{
   std::lock_guard<std::mutex> guard(m_lock);
   if (!m_cached)
      return false;
   std::string out = m_cacheFile + ".out";
   if (rename(m_cacheFile.c_str(), out.c_str()) != 0)
      return false;
   m_cached = false;
   *outFile = out;
   return true;
}

bool AgentFileTransfer::waitForCachedData()
{
   std::unique_lock<std::mutex> guard(m_lock);
   m_changed.wait(guard, [this] { return m_cached || !m_active; });
   return m_active;
}

void AgentFileTransfer::complete()
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_active = false;
   m_changed.notify_all();
}

void AgentFileTransfer::fail()
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_active = false;
   m_failed = true;
   m_changed.notify_all();
}

uint64_t FileChunkDataSize(uint16_t flags, const uint8_t *payload, size_t size)
{
   if (((flags & (MF_COMPRESSED | MF_STREAM)) == (MF_COMPRESSED | MF_STREAM)) && (size >= 4))
      return (static_cast<uint64_t>(payload[2]) << 8) | payload[3];
   return size;
}
