// Life of an agent connection's receiver: start, the poll loop, reading one
// message, and the end that marks the connection disconnected.
#include "agent-receiver.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthreadpool.h>
#include <ovsrvflags.h>

#include <cstdarg>

AgentConnectionReceiver::AgentConnectionReceiver(const std::shared_ptr<AgentConnection> &connection,
                                                 std::shared_ptr<AbstractCommChannel> channel)
    : m_connection(connection), m_debugId(connection->m_debugId), m_pollTimeout(connection->m_receiverTimeout), m_channel(channel),
      m_decoder(channel, AGENT_RECEIVER_INITIAL_BUFFER, AGENT_RECEIVER_MAX_MESSAGE_SIZE)
{
   swprintf(m_key, countof(m_key), L"RECV-%u", m_debugId);
}

AgentConnectionReceiver::~AgentConnectionReceiver()
{
   if (!IsServerFlagSet(AF_SHUTDOWN))
      debugPrintf(7, L"AgentConnectionReceiver destructor called (this=%p)", this);
}

void AgentConnectionReceiver::debugPrintf(int level, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   ovlog_debug_tag_object2(L"agent.conn", m_debugId, level, format, args);
   va_end(args);
}

std::shared_ptr<AgentConnection> AgentConnectionReceiver::lockConnection()
{
   FastLockGuard lock(m_connectionLock);
   return m_connection.lock();
}

void AgentConnectionReceiver::detach()
{
   m_running = false;
   FastLockGuard lock(m_connectionLock);
   m_connection.reset();
}

bool AgentConnectionReceiver::isUploadInProgress()
{
   std::shared_ptr<AgentConnection> connection = lockConnection();
   return (connection != nullptr) && connection->m_fileUploadInProgress;
}

void AgentConnectionReceiver::start()
{
   armPoll();
}

void AgentConnectionReceiver::armPoll()
{
   m_channel->backgroundPoll(m_pollTimeout, onPoll, new std::shared_ptr<AgentConnectionReceiver>(shared_from_this()));
}

// The poller's one thread serves every connection, so decoding (a bulk
// message holds some 80,000 fields) goes to the agent pool, one task at a
// time per connection, and the poller only tells who can read.
void AgentConnectionReceiver::onPoll(BackgroundSocketPollResult result, AbstractCommChannel *, void *context)
{
   std::shared_ptr<AgentConnectionReceiver> self = *static_cast<std::shared_ptr<AgentConnectionReceiver> *>(context);
   delete static_cast<std::shared_ptr<AgentConnectionReceiver> *>(context);
   if (g_agentConnectionThreadPool != nullptr)
      ThreadPoolExecuteSerialized(g_agentConnectionThreadPool, self->m_key, [self, result] { self->pollLoop(result); });
   else
      self->pollLoop(result);
}

void AgentConnectionReceiver::pollLoop(BackgroundSocketPollResult result)
{
   MessageReceiverResult status = MSGRECV_COMM_FAILURE;
   if ((result == BackgroundSocketPollResult::TIMEOUT) && isUploadInProgress())
   {
      // The agent stays silent while it takes in a long upload.
      status = MSGRECV_WANT_READ;
   }
   else if (result != BackgroundSocketPollResult::SUCCESS)
   {
      debugPrintf(5, L"Channel poll error (%d)", static_cast<int>(result));
   }
   else if (AreAgentConnectionsEnabled() && m_running)
   {
      bool allowChannelRead = true;
      do
      {
         status = readMessage(allowChannelRead);
         allowChannelRead = false;
      } while ((status == MSGRECV_SUCCESS) && m_running);
   }

   if ((status == MSGRECV_WANT_READ) || (status == MSGRECV_WANT_WRITE))
   {
      armPoll();
      return;
   }

   if (g_agentConnectionThreadPool != nullptr)
      ThreadPoolExecuteSerialized(g_agentConnectionThreadPool, m_key, [self = shared_from_this()] { self->finish(); });
   else
      finish();
}

MessageReceiverResult AgentConnectionReceiver::readMessage(bool allowChannelRead)
{
   MessageReceiverResult status;
   OVCPMessage *msg = m_decoder.readMessage(0, &status, allowChannelRead);
   if ((status == MSGRECV_WANT_READ) || (status == MSGRECV_WANT_WRITE))
      return status;
   if (status == MSGRECV_DECRYPTION_FAILURE)
   {
      debugPrintf(6, L"Unable to decrypt received message");
      return MSGRECV_SUCCESS;
   }

   std::shared_ptr<AgentConnection> connection = lockConnection();
   if (connection == nullptr)
   {
      delete msg;
      return MSGRECV_COMM_FAILURE;
   }

   uint64_t bytesReceived = m_decoder.getBytesReceived();
   if (bytesReceived > m_bytesReceived)
   {
      connection->onBytesReceived(bytesReceived - m_bytesReceived);
      m_bytesReceived = bytesReceived;
   }

   if (msg == nullptr)
   {
      if (status == MSGRECV_CLOSED)
         debugPrintf(6, L"Communication channel shutdown");
      else
         debugPrintf(6, L"Message receiving error (%ls)", AbstractMessageReceiver::resultToText(status));
      return status;
   }
   if (IsShutdownInProgress())
   {
      debugPrintf(6, L"Process shutdown");
      delete msg;
      return MSGRECV_COMM_FAILURE;
   }

   connection->m_lastMessageTime = time(nullptr);
   dispatch(connection, msg);
   return MSGRECV_SUCCESS;
}

void AgentConnectionReceiver::finish()
{
   debugPrintf(6, L"Receiver loop terminated");
   m_channel->close();

   std::shared_ptr<AgentConnection> connection = lockConnection();
   if (connection != nullptr)
   {
      // Detaching happens under the connection's mutex: once this receiver
      // is detached, the connection belongs to its successor.
      connection->m_mutex.lock();
      bool attached = m_running;
      if (attached)
      {
         debugPrintf(6, L"Closing communication channel");
         connection->m_connected = false;
         connection->endDownload(false);
         // No reply can come over this link any more. Under the mutex, so
         // that a successor's link, reopened under it, is never closed here.
         connection->m_messageQueue.releaseWaiters();
      }
      connection->m_mutex.unlock();
      if (attached)
         connection->onDisconnect();
   }
   debugPrintf(6, L"Receiver cleanup completed");
}
