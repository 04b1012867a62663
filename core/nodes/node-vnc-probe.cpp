// The configuration poll's VNC probe: the server's own view through the
// VNC proxy, and the node's agent looking at its own host.
#include "ovcore-nodes-ssh-vnc.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-usable-address.h"
#include "node-conf-poll-internal.h"

#include <ovlog.h>

#define VNC_PROBE_TAG L"poll.conf"

// One way to the VNC server: the check on the stored port, else a search of
// the zone's ports whose find becomes the node's port. True when the port
// or the capability changed.
bool NodeConfPollSteps::confPollVncThrough(Node &node, uint32_t proxyId, const InetAddress &address, bool viaLocalAgent)
{
   uint64_t capability = viaLocalAgent ? NC_IS_LOCAL_VNC : NC_IS_VNC;
   uint16_t port;
   {
      LockGuard guard(node.m_mutex);
      port = node.m_remoteAccess.vncPort;
   }
   if (VNCCheckConnection(proxyId, address, port))
   {
      bool changed = node.updateCapabilities(capability, true);
      onProbeReachedNode(node);
      node.sendPollerMsg(viaLocalAgent ? L"\x7Fi   VNC connection via local agent is available\r\n"
                                       : L"\x7Fi   Direct VNC connection is available\r\n");
      ovlog_debug_tag(VNC_PROBE_TAG, 7, L"ConfPoll(%ls): VNC connected (%ls)", node.name,
                      viaLocalAgent ? L"via local agent" : L"direct connection");
      return changed;
   }
   uint16_t foundPort = 0;
   bool changed = VNCCheckCommSettings(proxyId, address, node.getZoneUIN(), &foundPort);
   if (changed)
   {
      LockGuard guard(node.m_mutex);
      node.m_remoteAccess.vncPort = foundPort;
   }
   node.sendPollerMsg(L"   Cannot connect to VNC\r\n");
   ovlog_debug_tag(VNC_PROBE_TAG, 6, L"ConfPoll(%ls): VNC unreachable %ls", node.name, viaLocalAgent ? L"via local agent" : L"directly");
   return changed;
}

bool NodeConfPollSteps::confPollVnc(Node &node)
{
   if (node.getFlags() & NF_DISABLE_VNC)
      return false;
   bool changed = false;
   InetAddress address = node.getPrimaryIpAddress();
   if (IsUsableUnicastAddress(address))
   {
      node.sendPollerMsg(L"   Checking direct VNC connectivity...\r\n");
      changed |= confPollVncThrough(node, node.getEffectiveProxy(ProxyKind::VNC), address, false);
   }
   if (node.getCapabilities() & NC_IS_NATIVE_AGENT)
   {
      node.sendPollerMsg(L"   Checking VNC connectivity via local agent...\r\n");
      changed |= confPollVncThrough(node, node.id, InetAddress::LOOPBACK, true);
   }
   return changed;
}
