// Byte channels: the stream a message receiver reads from, whether a plain
// socket or a channel multiplexed inside some other connection. Channels are
// shared (std::shared_ptr) between the connection that made them and the
// receivers that read them.
//
// SocketCommChannel is the socket form: reads and writes go to its socket,
// and background waits go to a poller shared with other connections, whose
// slot (the handle's usage count) the channel gives back when it is closed.
//
// Thread-safe: one reader, any number of writers (serialised by the mutex
// passed to send). Callbacks of background waits run on the poller's thread
// and may still run after close, so owners keep the channel alive (a shared
// pointer in the context) until the callback has come.
#pragma once

#include "ovsockpoll.h"
#include <memory>
#include <mutex>

// recv result when the time-out was 0 and nothing was waiting.
#define RECV_WOULD_BLOCK (-4)

class AbstractCommChannel
{
 public:
   typedef void (*PollCallback)(BackgroundSocketPollResult result, AbstractCommChannel *channel, void *context);

   virtual ~AbstractCommChannel() = default;

   // All bytes or -1.
   virtual ssize_t send(const void *data, size_t size, Mutex *mutex = nullptr) = 0;
   // Byte count, 0 at end of stream, -1 on error, RECV_TIMEOUT when the time
   // ran out, RECV_WOULD_BLOCK for a time-out of 0 with nothing to read.
   virtual ssize_t recv(void *buffer, size_t size, uint32_t timeoutMs = INFINITE) = 0;
   // 1 when ready (for reading, or for writing when write is set), 0 on time-out, -1 on error.
   virtual int poll(uint32_t timeoutMs, bool write = false) = 0;
   // Ends both directions; a blocked reader sees the end of the stream.
   virtual int shutdown() = 0;
   virtual void close() = 0;
   // Waits in the background until data can be read; the callback runs once.
   virtual void backgroundPoll(uint32_t timeoutMs, PollCallback callback, void *context) = 0;
};

class SocketCommChannel : public AbstractCommChannel
{
   SOCKET m_socket;
   BackgroundSocketPollerHandle *m_poller;
   bool m_ownsSocket;
   std::atomic<bool> m_closed;
   // Keeps a shutdown from reaching the descriptor once close has freed its
   // number for the next socket the process opens.
   std::mutex m_descriptorLock;

 public:
   // poller may be null when no background waits are made; its usage count
   // must already include this channel.
   SocketCommChannel(SOCKET s, BackgroundSocketPollerHandle *poller, bool ownsSocket);
   ~SocketCommChannel() override;
   SocketCommChannel(const SocketCommChannel &) = delete;
   SocketCommChannel &operator=(const SocketCommChannel &) = delete;

   ssize_t send(const void *data, size_t size, Mutex *mutex = nullptr) override;
   ssize_t recv(void *buffer, size_t size, uint32_t timeoutMs = INFINITE) override;
   int poll(uint32_t timeoutMs, bool write = false) override;
   int shutdown() override;
   void close() override;
   void backgroundPoll(uint32_t timeoutMs, PollCallback callback, void *context) override;

   SOCKET getSocket() const { return m_socket; }
};
