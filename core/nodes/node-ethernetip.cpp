// CIP attributes a node gives over EtherNet/IP, directly or through its
// EtherNet/IP proxy's agent.
#include "ovcore-comm-ethernetip.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>

#define DEBUG_TAG L"dc.eip"

// What the node's metric reader waits for a device.
static constexpr uint32_t EIP_METRIC_TIMEOUT_MS = 5000;

// A CIP attribute named "class.instance.attribute", read from the
// node's EtherNet/IP address and port, or through its EtherNet/IP
// proxy's agent (to the loopback address when the node proxies for
// itself). NOT_SUPPORTED without the EtherNet/IP capability; COMM_ERROR
// when the port stop list blocks the port or the proxy is gone.
DataCollectionError Node::getMetricFromEtherNetIP(const wchar_t *name, wchar_t *buffer, size_t size)
{
   if (!(getCapabilities() & NC_IS_ETHERNET_IP))
      return DCE_NOT_SUPPORTED;
   uint16_t port = getEtherNetIPPort();
   if (isPortBlocked(port, true))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Node::getMetricFromEtherNetIP(%ls [%u]): port %u blocked by port stop list", getName(), getId(),
                      static_cast<uint32_t>(port));
      return DCE_COMM_ERROR;
   }
   DataCollectionError rc;
   uint32_t proxy = getEffectiveProxy(ProxyKind::ETHERNET_IP, ProxySelection::AVAILABLE);
   if (proxy != 0)
   {
      std::shared_ptr<Node> proxyNode =
          (proxy == getId()) ? std::static_pointer_cast<Node>(self()) : std::static_pointer_cast<Node>(FindObjectById(proxy, OBJECT_NODE));
      std::shared_ptr<AgentConnectionEx> connection =
          (proxyNode != nullptr) ? proxyNode->acquireProxyConnection(ETHERNET_IP_PROXY) : nullptr;
      // The device's EtherNet/IP address, as the status and configuration
      // polls reach it through the proxy too.
      InetAddress address = (proxy == getId()) ? InetAddress::LOOPBACK : getEtherNetIPAddress();
      rc = (connection != nullptr) ? GetEtherNetIPAttributeViaProxy(connection.get(), address, port, name, buffer, size) : DCE_COMM_ERROR;
   }
   else
   {
      rc = GetEtherNetIPAttribute(getEtherNetIPAddress(), port, name, EIP_METRIC_TIMEOUT_MS, buffer, size);
   }
   ovlog_debug_tag(DEBUG_TAG, 7, L"Node(%ls)->getMetricFromEtherNetIP(%ls): result=%d", getName(), name, static_cast<int>(rc));
   return rc;
}
