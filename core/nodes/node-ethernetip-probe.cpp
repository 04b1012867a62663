// The configuration poll's EtherNet/IP probe: the device's identity, read
// directly (from the EtherNet/IP address, the primary address or, when
// those do not answer, the node's other interface addresses) or through
// the EtherNet/IP proxy agent.
#include "ovcore-classes-interface.h"
#include "ovcore-comm-ethernetip.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-usable-address.h"
#include "node-conf-poll-internal.h"

#include <eipclient.h>
#include <ovlog.h>
#include <ovtypes.h>

#include <vector>

#define EIP_PROBE_TAG L"poll.conf"

namespace
{
struct IdentityDeleter
{
   void operator()(CIP_Identity *identity) const { MemFree(identity); }
};
using IdentityHandle = std::unique_ptr<CIP_Identity, IdentityDeleter>;

} // namespace

std::vector<InetAddress> Node::getOtherInterfaceAddresses() const
{
   InetAddress primary = getPrimaryIpAddress();
   std::vector<InetAddress> candidates;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(child);
      if (object->getObjectClass() != OBJECT_INTERFACE)
         continue;
      InetAddressList addresses = static_cast<Interface *>(object.get())->getIpAddressList();
      for (int i = 0; i < addresses.size(); i++)
         if (IsUsableUnicastAddress(addresses.get(i)) && !addresses.get(i).equals(primary))
            candidates.push_back(addresses.get(i));
   }
   return candidates;
}

namespace
{
template <typename T> bool StoreIfOther(T *field, T value)
{
   if (*field == value)
      return false;
   *field = value;
   return true;
}

bool StoreTextIfOther(SharedString *field, const wchar_t *text)
{
   if (field->equals(text))
      return false;
   *field = SharedString(text);
   return true;
}
} // namespace

// The identity the device gives the server itself. When neither the
// EtherNet/IP address nor the primary address answers, the first other
// interface address that does becomes the EtherNet/IP address.
static IdentityHandle ReadIdentityDirectly(Node *node, uint16_t port, EIP_Status *status, bool *addressFound)
{
   InetAddress eipAddress = node->getEtherNetIPAddress();
   bool ownAddress = !eipAddress.equals(node->getPrimaryIpAddress());
   IdentityHandle identity(EIP_ListIdentity(eipAddress, port, 5000, status));
   if ((identity != nullptr) || ownAddress)
      return identity;
   ovlog_debug_tag(EIP_PROBE_TAG, 5, L"ConfPoll(%ls): EtherNet/IP not responding on primary address, scanning interface addresses",
                   node->getName());
   for (const InetAddress &address : node->getOtherInterfaceAddresses())
   {
      String text = address.toString();
      ovlog_debug_tag(EIP_PROBE_TAG, 6, L"ConfPoll(%ls): trying EtherNet/IP on %ls", node->getName(), text.cstr());
      identity.reset(EIP_ListIdentity(address, port, 3000, status));
      if (identity != nullptr)
      {
         ovlog_debug_tag(EIP_PROBE_TAG, 5, L"ConfPoll(%ls): EtherNet/IP device found on address %ls", node->getName(), text.cstr());
         node->sendPollerMsg(L"   EtherNet/IP device found on address %ls\r\n", text.cstr());
         node->setEtherNetIPAddress(address);
         *addressFound = true;
         break;
      }
   }
   return identity;
}

static IdentityHandle ReadIdentityViaProxy(Node *node, uint32_t proxyId, uint16_t port, EIP_Status *status)
{
   bool self = (proxyId == node->getId());
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   std::shared_ptr<AgentConnectionEx> connection = (proxy != nullptr) ? proxy->acquireProxyConnection(ETHERNET_IP_PROXY) : nullptr;
   if (connection == nullptr)
   {
      *status = EIP_Status::callFailure(EIP_CALL_COMM_ERROR);
      return nullptr;
   }
   InetAddress address = self ? InetAddress::LOOPBACK : node->getEtherNetIPAddress();
   return IdentityHandle(EIP_ListIdentityViaProxy(connection.get(), address, port, status));
}

bool NodeConfPollSteps::confPollEthernetIP(Node &node)
{
   uint32_t flags = node.getFlags();
   if (((node.getCapabilities() & NC_IS_ETHERNET_IP) && (node.getState() & NSF_ETHERNET_IP_UNREACHABLE)) ||
       !IsUsableUnicastAddress(node.getPrimaryIpAddress()) || (flags & NF_DISABLE_ETHERNET_IP))
   {
      node.sendPollerMsg(L"   EtherNet/IP polling is %ls\r\n", (flags & NF_DISABLE_ETHERNET_IP) ? L"disabled" : L"not possible");
      return false;
   }
   uint16_t port = node.getEtherNetIPPort();
   if (node.isPortBlocked(port, true))
   {
      ovlog_debug_tag(L"dc.modbus", 5, L"Node::confPollEthernetIP(%ls [%u]): port %u blocked by port stop list", node.name, node.id,
                      static_cast<uint32_t>(port));
      node.sendPollerMsg(L"   EtherNet/IP polling skipped because port %u is blocked by port stop list\r\n", static_cast<uint32_t>(port));
      return false;
   }
   node.sendPollerMsg(L"   Checking EtherNet/IP...\r\n");
   ovlog_debug_tag(EIP_PROBE_TAG, 5, L"ConfPoll(%ls): checking EtherNet/IP", node.name);

   bool changed = false;
   EIP_Status status;
   uint32_t proxyId = node.getEffectiveProxy(ProxyKind::ETHERNET_IP, ProxySelection::AVAILABLE);
   IdentityHandle identity =
       (proxyId == 0) ? ReadIdentityDirectly((&node), port, &status, &changed) : ReadIdentityViaProxy((&node), proxyId, port, &status);
   if (identity == nullptr)
   {
      String reason = status.failureReason();
      ovlog_debug_tag(EIP_PROBE_TAG, 5, L"ConfPoll(%ls): checking for EtherNet/IP - failed to get device identity (%ls)", node.name,
                      reason.cstr());
      node.sendPollerMsg(L"   Cannot establish EtherNet/IP connection or get device identity (%ls)\r\n", reason.cstr());
   }
   else
   {
      changed |= storeEtherNetIPIdentity(node, *identity);
      onProbeReachedNode(node);
   }
   ovlog_debug_tag(EIP_PROBE_TAG, 5, L"ConfPoll(%ls): check for EtherNet/IP completed", node.name);
   return changed;
}

bool NodeConfPollSteps::storeEtherNetIPIdentity(Node &node, const CIP_Identity &identity)
{
   const wchar_t *vendor = CIP_VendorNameFromCode(identity.vendor);
   const wchar_t *deviceType = CIP_DeviceTypeNameFromCode(identity.deviceType);
   ovlog_debug_tag(EIP_PROBE_TAG, 5, L"ConfPoll(%ls): EtherNet/IP device - %ls by %ls", node.name,
                   (deviceType != nullptr) ? deviceType : L"", (vendor != nullptr) ? vendor : L"");
   node.sendPollerMsg(L"   EtherNet/IP connection established\r\n");
   node.sendPollerMsg(L"      Device type: %ls\r\n", (deviceType != nullptr) ? deviceType : L"");
   node.sendPollerMsg(L"      Vendor: %ls\r\n", (vendor != nullptr) ? vendor : L"");
   node.sendPollerMsg(L"      Product: %ls\r\n", identity.productName);

   wchar_t version[32], productCode[32], serial[32];
   swprintf(version, 32, L"%u.%03u", identity.productRevisionMajor, identity.productRevisionMinor);
   swprintf(productCode, 32, L"%04X", identity.productCode);
   swprintf(serial, 32, L"%08X", identity.serialNumber);
   bool restored = false;
   bool changed;
   {
      LockGuard guard(node.m_mutex);
      changed = !(node.m_capabilities & NC_IS_ETHERNET_IP);
      node.m_capabilities |= NC_IS_ETHERNET_IP;
      if (node.m_state & NSF_ETHERNET_IP_UNREACHABLE)
      {
         node.m_state &= ~NSF_ETHERNET_IP_UNREACHABLE;
         restored = true;
         changed = true;
      }
      changed |= StoreIfOther(&node.m_industrial.cip.vendorCode, identity.vendor);
      changed |= StoreTextIfOther(&node.m_system.vendor, vendor);
      changed |= StoreTextIfOther(&node.m_system.productName, identity.productName);
      changed |= StoreTextIfOther(&node.m_system.productVersion, version);
      changed |= StoreTextIfOther(&node.m_system.productCode, productCode);
      changed |= StoreTextIfOther(&node.m_system.serialNumber, serial);
      changed |= StoreIfOther(&node.m_industrial.cip.deviceType, identity.deviceType);
      changed |= StoreIfOther(&node.m_industrial.cip.status, identity.status);
      changed |= StoreIfOther(&node.m_industrial.cip.state, identity.state);
   }
   if (restored)
   {
      EventBuilder(SYS_ETHERNET_IP_OK, node.id).post();
      node.sendPollerMsg(L"\x7Fi"
                         L"   EtherNet/IP connectivity restored\r\n");
   }
   return changed;
}
