// A traced path on the server console, one line per hop, with the name of
// the interface each hop leaves by.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-paths.h"

#include <ovsrvconsole.h>

// The name of the node's interface with that index, copied while the
// interface is held; "unknown" when the hop's object has none.
static String HopInterfaceName(const NetworkPathElement &hop)
{
   if ((hop.object == nullptr) || (hop.object->getObjectClass() != OBJECT_NODE))
      return String(L"unknown");
   std::shared_ptr<Interface> iface = static_cast<const Node &>(*hop.object).findInterfaceByIndex(hop.ifIndex);
   return (iface != nullptr) ? String(iface->getName()) : String(L"unknown");
}

static String ProxyName(uint32_t id)
{
   std::shared_ptr<NetObj> proxy = FindObjectById(id);
   return (proxy != nullptr) ? String(proxy->getName()) : String(L"(unknown)");
}

void NetworkPath::print(ServerConsole *console, int indent) const
{
   for (const NetworkPathElement &hop : m_hops)
   {
      uint32_t id = (hop.object != nullptr) ? hop.object->getId() : 0;
      const wchar_t *name = (hop.object != nullptr) ? hop.object->getName() : L"";
      switch (hop.type)
      {
      case NETWORK_PATH_HOP_ROUTE:
         console->printf(L"%*ls[%u] %ls ==> %ls via %ls [%u]\n", indent, L"", id, name, hop.nextHop.toString().cstr(),
                         HopInterfaceName(hop).cstr(), hop.ifIndex);
         break;
      case NETWORK_PATH_HOP_VPN:
         console->printf(L"%*ls[%u] %ls ==> VPN via %u\n", indent, L"", id, name, hop.ifIndex);
         break;
      case NETWORK_PATH_HOP_PROXY:
         console->printf(L"%*ls[%u] %ls ==> proxy link via %ls [%u]\n", indent, L"", id, name, ProxyName(hop.ifIndex).cstr(), hop.ifIndex);
         break;
      case NETWORK_PATH_HOP_L2_LINK:
         console->printf(L"%*ls[%u] %ls ==> L2 via %ls [ifIndex=%u]\n", indent, L"", id, name, HopInterfaceName(hop).cstr(), hop.ifIndex);
         break;
      default:
         console->printf(L"%*ls[%u] %ls\n", indent, L"", id, name);
         break;
      }
   }
}
