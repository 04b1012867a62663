// The reader of one agent connection's channel. It owns no thread: the
// channel calls it back when data is readable, and then (on the agent
// thread pool, one task at a time per connection, when the pool exists) it
// decodes every complete message buffered and hands each to its place (the connection's reply
// queue, the download, channel hooks, or the agent thread pool for what the
// agent sends on its own), then waits again. When the channel fails or
// closes it marks the connection disconnected and ends.
//
// Always a shared object; the pending background wait holds a strong
// reference, the connection another. The connection may detach it (new
// connect, failed connect, destruction): it then ends at its next callback
// without touching the connection.
#pragma once

#include "ovsrv-agent-connection.h"

#include <ovcp-receiver.h>
#include <ovmutex.h>

#include <atomic>
#include <memory>

#define AGENT_RECEIVER_INITIAL_BUFFER 4096
#define AGENT_RECEIVER_MAX_MESSAGE_SIZE 268435456

class AgentConnectionReceiver : public std::enable_shared_from_this<AgentConnectionReceiver>
{
   FastMutex m_connectionLock;
   std::weak_ptr<AgentConnection> m_connection;
   uint32_t m_debugId;
   uint32_t m_pollTimeout;
   std::shared_ptr<AbstractCommChannel> m_channel;
   wchar_t m_key[16];
   std::atomic<bool> m_running{true};
   uint64_t m_bytesReceived = 0;
   CommChannelMessageReceiver m_decoder;

   static void onPoll(BackgroundSocketPollResult result, AbstractCommChannel *channel, void *context);
   void pollLoop(BackgroundSocketPollResult result);
   void armPoll();
   bool isUploadInProgress();
   MessageReceiverResult readMessage(bool allowChannelRead);
   void dispatch(const std::shared_ptr<AgentConnection> &connection, OVCPMessage *msg);
   void dispatchRawMessage(const std::shared_ptr<AgentConnection> &connection, OVCPMessage *msg);
   void dispatchFieldMessage(const std::shared_ptr<AgentConnection> &connection, OVCPMessage *msg);
   void runHook(const std::shared_ptr<AgentConnection> &connection, const wchar_t *keyPrefix, OVCPMessage *msg,
                void (*hook)(AgentConnection *, OVCPMessage *));
   static void fillCollectedDataReply(AgentConnection *connection, OVCPMessage *request, OVCPMessage *reply);
   void finish();
   void debugPrintf(int level, const wchar_t *format, ...);

public:
   AgentConnectionReceiver(const std::shared_ptr<AgentConnection> &connection, std::shared_ptr<AbstractCommChannel> channel);
   ~AgentConnectionReceiver();
   AgentConnectionReceiver(const AgentConnectionReceiver &) = delete;
   AgentConnectionReceiver &operator=(const AgentConnectionReceiver &) = delete;

   void start();
   // Ends the link to the connection: the next callback finishes quietly.
   void detach();
   std::shared_ptr<AgentConnection> lockConnection();

   void setEncryptionContext(std::shared_ptr<OVCPEncryptionContext> context) { m_decoder.setEncryptionContext(std::move(context)); }
   std::shared_ptr<OVCPEncryptionContext> getEncryptionContext() { return m_decoder.getEncryptionContext(); }
   void acceptCompressedMessages(bool accept) { m_decoder.acceptCompressedMessages(accept); }
};
