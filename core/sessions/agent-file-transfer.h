// One file a client sends through the server to an agent. Its chunks are
// relayed in order under the transfer's own key on the "CLIENT" pool; when
// the agent takes them more slowly than the client sends, further chunks go
// to a cache file in the data folder, which one task drains.
//
// Thread-safety: the chunk task appends to the cache file and the draining
// task renames it, both under the lock, so every message lands whole in one
// of the two files; the draining task sleeps on the condition until a chunk
// arrives or the transfer ends. The cache files are removed with the last
// reference to the transfer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

class AgentConnection;
class OVCPMessage;

struct AgentFileTransfer
{
   AgentFileTransfer(const std::shared_ptr<AgentConnection> &connection, int32_t sessionId, uint32_t requestId, bool reportProgress);
   ~AgentFileTransfer();
   AgentFileTransfer(const AgentFileTransfer &) = delete;
   AgentFileTransfer &operator=(const AgentFileTransfer &) = delete;

   std::shared_ptr<AgentConnection> connection;
   uint32_t requestId;
   // "FT_<session id>_<request id>"
   wchar_t key[32];
   const bool reportProgress;
   time_t lastProgressReport;
   uint64_t bytesSent = 0;
   // The last chunk the client sent, for the idle time-out.
   std::atomic<time_t> lastActivity;

   bool isCaching();
   bool isActive();
   bool isFailed();
   // From now on chunks go to "<data folder>/<key>" (once; never back).
   void startCaching(const wchar_t *dataFolder);
   // The chunk serialized as it is sent to the agent, appended whole; the
   // last chunk ends the transfer. False with errno set when it could not.
   bool appendToCache(const OVCPMessage &chunk);
   // Moves what the cache holds to "<cache>.out" (its UTF-8 path given
   // back) for draining; false when nothing waits there.
   bool takeCachedData(std::string *outFile);
   // Until a chunk is cached or the transfer ends; false once it ended.
   bool waitForCachedData();
   // The last chunk arrived.
   void complete();
   // Aborted, failed or cancelled: the draining ends too.
   void fail();

 private:
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::string m_cacheFile; // UTF-8; empty until caching starts
   bool m_cached = false;   // the cache file holds messages not taken yet
   bool m_active = true;
   bool m_failed = false;
};

// What a chunk counts in the progress reports: a compressed stream chunk
// its uncompressed length, carried in its payload's second 16-bit word.
uint64_t FileChunkDataSize(uint16_t flags, const uint8_t *payload, size_t size);
