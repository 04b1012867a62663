#include "ovsrv-agent-tunnel.h"

static std::atomic<uint32_t> s_nextTunnelId{0};

AgentTunnel::AgentTunnel(SSL_CTX *context, SSL *ssl, SOCKET socket, const InetAddress &address, uint32_t nodeId, int32_t zoneUIN, BackgroundSocketPollerHandle *poller)
   : m_id(++s_nextTunnelId), m_address(address), m_socket(socket), m_socketPoller(poller), m_context(context), m_ssl(ssl), m_nodeId(nodeId), m_zoneUIN(zoneUIN), m_connectionTime(time(nullptr))
{
   swprintf(m_threadPoolKey, 12, L"TN%u", m_id);
}

AgentTunnel::~AgentTunnel() {}
bool AgentTunnel::processCustomMessage(OVCPMessage *) { return false; }
void AgentTunnel::onSetupComplete() {}
void AgentTunnel::onTunnelClose() {}
void AgentTunnel::start() {}
void AgentTunnel::shutdown() {}
bool AgentTunnel::sendMessage(const OVCPMessage &) { return false; }
int AgentTunnel::sslWrite(const void *, size_t) { return -1; }
ssize_t AgentTunnel::sendChannelData(uint32_t, const void *, size_t) { return -1; }
std::shared_ptr<AbstractCommChannel> AgentTunnel::createChannel() { return {}; }
void AgentTunnel::closeChannel(AgentTunnelCommChannel *) {}
void AgentTunnel::fillMessage(OVCPMessage *, uint32_t) const {}
json_t *AgentTunnel::toJson() const { return nullptr; }
void AgentTunnel::debugPrintf(int, const wchar_t *, ...) const {}
int AgentTunnel::getChannelCount() const { return 0; }

AgentTunnelCommChannel::AgentTunnelCommChannel(const std::shared_ptr<AgentTunnel> &tunnel, uint32_t id) : m_tunnel(tunnel), m_id(id), m_buffer(65536, 65536) {}
AgentTunnelCommChannel::~AgentTunnelCommChannel() {}
ssize_t AgentTunnelCommChannel::send(const void *, size_t, Mutex *) { return -1; }
ssize_t AgentTunnelCommChannel::recv(void *, size_t, uint32_t) { return 0; }
int AgentTunnelCommChannel::poll(uint32_t, bool) { return -1; }
int AgentTunnelCommChannel::shutdown() { return 0; }
void AgentTunnelCommChannel::close() {}
void AgentTunnelCommChannel::backgroundPoll(uint32_t, PollCallback, void *) {}
void AgentTunnelCommChannel::putData(const uint8_t *, size_t) {}
