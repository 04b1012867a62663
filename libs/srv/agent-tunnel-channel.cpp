// A data channel inside an agent tunnel, as its user sees it: bytes from
// the agent wait in a ring buffer filled by the tunnel's reader; sends go
// through the tunnel at once. Bytes that came before the channel ended are
// still read: the end shows only once the buffer is empty.
#include "ovsrv-agent-tunnel.h"

#include <ovthreadpool.h>

#include <chrono>

AgentTunnelCommChannel::AgentTunnelCommChannel(const std::shared_ptr<AgentTunnel> &tunnel, uint32_t id)
    : m_tunnel(tunnel), m_id(id), m_buffer(65536, 65536)
{
}

AgentTunnelCommChannel::~AgentTunnelCommChannel() = default;

std::shared_ptr<AgentTunnel> AgentTunnelCommChannel::activeTunnel()
{
   std::lock_guard<std::mutex> lock(m_lock);
   return m_active ? m_tunnel.lock() : nullptr;
}

ssize_t AgentTunnelCommChannel::send(const void *data, size_t size, Mutex *mutex)
{
   std::shared_ptr<AgentTunnel> tunnel = activeTunnel();
   if (tunnel == nullptr)
      return -1;
   return tunnel->sendChannelData(m_id, data, size);
}

ssize_t AgentTunnelCommChannel::recv(void *buffer, size_t size, uint32_t timeout)
{
   std::unique_lock<std::mutex> lock(m_lock);
   if (m_buffer.isEmpty())
   {
      if (!m_active)
         return 0;
      if (timeout == 0)
         return RECV_WOULD_BLOCK;
      bool woken = m_dataCondition.wait_for(lock, std::chrono::milliseconds(timeout), [this] { return !m_buffer.isEmpty() || !m_active; });
      if (!woken)
         return RECV_TIMEOUT;
      if (m_buffer.isEmpty())
         return 0;
   }
   return static_cast<ssize_t>(m_buffer.read(static_cast<uint8_t *>(buffer), size));
}

int AgentTunnelCommChannel::poll(uint32_t timeout, bool write)
{
   if (write)
      return 1;
   std::unique_lock<std::mutex> lock(m_lock);
   if (!m_buffer.isEmpty())
      return 1;
   if (!m_active)
      return -1;
   return m_dataCondition.wait_for(lock, std::chrono::milliseconds(timeout), [this] { return !m_buffer.isEmpty() || !m_active; }) ? 1 : 0;
}

// Callbacks never run on the caller's thread (which may hold its own locks)
// nor on the tunnel's reader.
static void RunPollCallback(AbstractCommChannel::PollCallback callback, BackgroundSocketPollResult result, AbstractCommChannel *channel,
                            void *context)
{
   ThreadPoolExecute(g_agentConnectionThreadPool, callback, result, channel, context);
}

void AgentTunnelCommChannel::runPendingPolls(BackgroundSocketPollResult result)
{
   for (int i = 0; i < m_pendingPollCount; i++)
      RunPollCallback(m_pendingPolls[i].callback, result, this, m_pendingPolls[i].context);
   m_pendingPollCount = 0;
}

void AgentTunnelCommChannel::backgroundPoll(uint32_t timeout, PollCallback callback, void *context)
{
   std::lock_guard<std::mutex> lock(m_lock);
   if (!m_buffer.isEmpty())
      RunPollCallback(callback, BackgroundSocketPollResult::SUCCESS, this, context);
   else if (!m_active)
      RunPollCallback(callback, BackgroundSocketPollResult::CANCELLED, this, context);
   else if (m_pendingPollCount < MAX_PENDING_POLLS)
      m_pendingPolls[m_pendingPollCount++] = {callback, context};
   else
      RunPollCallback(callback, BackgroundSocketPollResult::FAILURE, this, context);
}

void AgentTunnelCommChannel::putData(const uint8_t *data, size_t size)
{
   std::lock_guard<std::mutex> lock(m_lock);
   m_buffer.write(data, size);
   runPendingPolls(BackgroundSocketPollResult::SUCCESS);
   m_dataCondition.notify_all();
}

int AgentTunnelCommChannel::shutdown()
{
   std::lock_guard<std::mutex> lock(m_lock);
   m_active = false;
   runPendingPolls(BackgroundSocketPollResult::CANCELLED);
   m_dataCondition.notify_all();
   return 0;
}

void AgentTunnelCommChannel::close()
{
   shutdown();
   std::shared_ptr<AgentTunnel> tunnel;
   {
      std::lock_guard<std::mutex> lock(m_lock);
      tunnel = m_tunnel.lock();
   }
   if (tunnel != nullptr)
      tunnel->closeChannel(this);
}

void AgentTunnelCommChannel::detachTunnel()
{
   std::lock_guard<std::mutex> lock(m_lock);
   m_tunnel.reset();
}
