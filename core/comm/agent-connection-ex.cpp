// An agent connection of the server: construction, the choice of channel,
// what runs on the receiver thread (TCP proxy data, disconnection, messages
// for server modules) and SSH key requests.
#include "ovcore-comm-agent-connection.h"
#include "trap-context-cache.h"
#include "ovcore-comm-agent-relays.h"
#include "ovcore-comm-file-followers.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>

// Extends the plain agent connection with what the server needs around it. The channel comes from
// a direct tunnel, a proxy's tunnel or the base class, in that order. Incoming proxy data and the
// disconnect notice go to one registered callback under a lock, and other messages are offered to
// the server modules. The node is held by id and looked up when needed, so the connection does not
// keep the object alive.
static int64_t PushedDataQueueLimit()
{
   int64_t maxQueueSize = ConfigReadInt64(L"DBWriter.MaxQueueSize", 0);
   // Three quarters of the configured maximum, so 100000 gives 75000. Values below 2 use the
   // default, since for 1 the division would give a limit of 0.
   return (maxQueueSize < 2) ? 250000 : maxQueueSize * 3 / 4;
}

AgentConnectionEx::AgentConnectionEx(uint32_t nodeId, const InetAddress &address, uint16_t port, const wchar_t *secret,
                                     bool allowCompression)
    : AgentConnection(address, port, secret, allowCompression), m_nodeId(nodeId), m_pushedDataQueueLimit(PushedDataQueueLimit()),
      m_trapContexts(std::make_unique<TrapContextCache>())
{
}

// No address is needed, because createChannel takes the tunnel before anything else.
AgentConnectionEx::AgentConnectionEx(uint32_t nodeId, const std::shared_ptr<AgentTunnel> &tunnel, const wchar_t *secret,
                                     bool allowCompression)
    : AgentConnection(InetAddress::INVALID, 0, secret, allowCompression), m_nodeId(nodeId), m_tunnel(tunnel),
      m_pushedDataQueueLimit(PushedDataQueueLimit()), m_trapContexts(std::make_unique<TrapContextCache>())
{
}

// Defined where TrapContextCache is a complete type, which the unique_ptr needs to delete it.
AgentConnectionEx::~AgentConnectionEx() = default;

void AgentConnectionEx::setProxy(const std::shared_ptr<AgentTunnel> &tunnel, const wchar_t *secret)
{
   m_proxyTunnel = tunnel;
   AgentConnection::setProxy(InetAddress::INVALID, 0, secret);
}

void AgentConnectionEx::setTcpProxyCallback(TcpProxyCallback *callback)
{
   // Callbacks run under this same lock, so once this method returns, no call to the previous
   // callback is still running.
   LockGuard guard(m_tcpProxyLock);
   m_tcpProxyCallback = callback;
}

std::shared_ptr<AbstractCommChannel> AgentConnectionEx::createChannel()
{
   if (m_tunnel != nullptr)
      return m_tunnel->createChannel();
   // A proxy tunnel counts only while a proxy is in use; otherwise the base class opens the
   // channel.
   if (isProxyInUse() && (m_proxyTunnel != nullptr))
      return m_proxyTunnel->createChannel();
   return AgentConnection::createChannel();
}

std::shared_ptr<NetObj> AgentConnectionEx::findNodeObject() const
{
   // Id 0 stands for a connection without a node.
   if (m_nodeId == 0)
      return nullptr;
   return FindObjectById(m_nodeId, OBJECT_NODE);
}

void AgentConnectionEx::processTcpProxyData(uint32_t channelId, const void *data, size_t size, bool errorIndicator)
{
   LockGuard guard(m_tcpProxyLock);
   if (m_tcpProxyCallback != nullptr)
      m_tcpProxyCallback->onTcpProxyData(this, channelId, data, size, errorIndicator);
}

void AgentConnectionEx::onDisconnect()
{
   // Followers depend on the file-update connection, so losing another connection to the same node
   // leaves them in place.
   if (isFileUpdateConnection())
      DropFileFollowersOfNode(m_nodeId);
   LockGuard guard(m_tcpProxyLock);
   if (m_tcpProxyCallback != nullptr)
      m_tcpProxyCallback->onTcpProxyAgentDisconnect(this);
}

bool AgentConnectionEx::processCustomMessage(OVCPMessage *msg)
{
   if (IsShutdownInProgress())
      return false;
   wchar_t codeName[64];
   debugPrintf(6, L"AgentConnectionEx::processCustomMessage: processing message %ls ID %u", OVCPMessageCodeName(msg->getCode(), codeName),
               msg->getId());
   if (IsServerFlagSet(AF_SHUTDOWN))
      return false;
   // Copied to a local so that the lambda captures the value and not the connection.
   uint32_t nodeId = m_nodeId;
   return ForEachModuleEntry(&OVMODULE::pfProcessAgentCustomMessage,
                             [msg, nodeId](const OVMODULE &, auto process) { return process(msg, nodeId); });
}
