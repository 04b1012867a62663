// Topology-based event correlation: an event of a node, interface or access point tied to the
// root cause (node down, an agent or proxy unreachable, a lost network).
#include "ovcore-nodes-event-correlation.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-zone.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-codes.h"
#include "ovcore-events-correlation.h"
#include "ovcore-events-event.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"

#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovsrvflags.h>

#include <atomic>
#include <cwchar>

// Sorts events by their code: some leave their id on the node, on an interface or in the shared
// network-loss id, and others take such a stored id as their root cause.
// InstallNodeEventCorrelation registers CorrelateObjectEvent, which sends node events to
// CorrelateNodeEvent and access point down events to their own handler. A cause can be linked only
// if its event came through here before its consequences, because the handlers read ids stored
// earlier. Recovery events reset the node's stored ids to 0.
static const wchar_t CORRELATION_TAG[] = L"event.corr";

// Id of the latest SYS_NETWORK_CONNECTION_LOST, from whichever node, or 0 before the first. It
// isn't cleared when the network returns, so readers check AF_NO_NETWORK_CONNECTIVITY first.
static std::atomic<uint64_t> s_networkLostEventId{0};

// Asked only for node down, node unreachable and access point down; the other event codes are
// correlated whatever the setting.
static bool IsTopologyCorrelationEnabled()
{
   return ConfigReadBoolean(L"Events.Correlation.TopologyBased", true);
}

// Decimal, or hexadecimal with "0x"; 0 for a missing or empty text.
static uint32_t ParseUnsigned(const wchar_t *text)
{
   if (text == nullptr)
      return 0;
   // "0x1F" skips two characters and is read in base 16, giving 31; "010" is read as decimal 10,
   // not as octal.
   bool hex = (text[0] == L'0') && ((text[1] == L'x') || (text[1] == L'X'));
   return static_cast<uint32_t>(wcstoul(hex ? text + 2 : text, nullptr, hex ? 16 : 10));
}

// Parameter by its position from 1; null when the event has fewer.
static const wchar_t *ParameterAt(const Event &event, int position)
{
   const EventParameters &parameters = event.getParameters();
   // Position 5 reads index 4. There is no lower check, so callers must pass 1 or more.
   return (position <= parameters.size()) ? parameters.getValue(position - 1) : nullptr;
}

static const wchar_t *NamedParameter(const Event &event, const wchar_t *name)
{
   const EventParameters &parameters = event.getParameters();
   int index = parameters.indexOfNameIgnoreCase(name);
   return (index >= 0) ? parameters.getValue(index) : nullptr;
}

// With several bits given, all of them must be set.
static bool HasState(const NetObj &object, uint32_t bits)
{
   return (object.getState() & bits) == bits;
}

// True when it set the event's root to the agent-down event of the proxy,
// which must be a node with an agent marked unreachable.
static bool CheckAgentDown(Node *node, Event *event, uint32_t proxyId, const wchar_t *proxyKind)
{
   // The class filter makes the cast below valid, and the shared pointer keeps the proxy alive
   // while the raw one is used.
   std::shared_ptr<NetObj> object = FindObjectById(proxyId, OBJECT_NODE);
   auto *proxy = static_cast<Node *>(object.get());
   if ((proxy == nullptr) || ((proxy->getCapabilities() & NC_IS_NATIVE_AGENT) == 0) || !HasState(*proxy, NSF_AGENT_UNREACHABLE))
      return false;
   // This id was stored when the proxy's own SYS_AGENT_UNREACHABLE was handled, and SYS_AGENT_OK
   // sets it back to 0.
   event->setRootId(proxy->getAgentDownEventId());
   ovlog_debug_tag(CORRELATION_TAG, 5, L"CheckAgentDown: agent on %ls %ls [%u] for current node %ls [%u] is down", proxyKind,
                   proxy->getName(), proxyId, node->getName(), node->getId());
   return true;
}

static void TieToNodeDown(Node *node, Event *event)
{
   if (HasState(*node, DCSF_UNREACHABLE))
      event->setRootId(node->getDownEventId());
}

static void RememberInterfaceDown(Node *node, const Event &event)
{
   // The fifth parameter is taken as the interface index; when no interface matches, nothing is
   // remembered.
   std::shared_ptr<Interface> iface = node->findInterfaceByIndex(ParseUnsigned(ParameterAt(event, 5)));
   if (iface != nullptr)
      iface->setLastDownEventId(event.getId());
}

// Unreachable over one protocol: the node down, else the proxy of that
// protocol without its agent.
static void CorrelateProtocolUnreachable(Node *node, Event *event, uint32_t proxyId, const wchar_t *proxyKind)
{
   // The node being down outranks the proxy, which is looked at only when the node itself is still
   // reachable.
   if (HasState(*node, DCSF_UNREACHABLE))
      event->setRootId(node->getDownEventId());
   else if (proxyId != 0)
      CheckAgentDown(node, event, proxyId, proxyKind);
}

static void CorrelateNodeDown(Node *node, Event *event)
{
   // Stored before the setting is checked, since service, interface and protocol events use this
   // id even with topology correlation off.
   node->setDownEventId(event->getId());
   if (!IsTopologyCorrelationEnabled())
   {
      ovlog_debug_tag(CORRELATION_TAG, 6, L"C_SysNodeDown: topology based event correlation disabled");
      return;
   }
   // Loss of the server's own network outranks a zone proxy as the cause.
   if (IsServerFlagSet(AF_NO_NETWORK_CONNECTIVITY))
   {
      event->setRootId(s_networkLostEventId.load());
      return;
   }
   if (!IsServerFlagSet(AF_ENABLE_ZONING) || (node->getZoneUIN() == 0))
      return;
   std::shared_ptr<Zone> zone = FindZoneByUIN(node->getZoneUIN());
   uint32_t proxyId = node->getAssignedZoneProxyId(false);
   // A zone's proxy node is left out, so its own failure is not blamed on a proxy. CheckAgentDown
   // must stay last: it sets the root itself when it succeeds, and only its failure leads to the
   // reset to 0.
   if ((zone != nullptr) && !zone->isProxyNode(node->getId()) && (proxyId != 0) && !CheckAgentDown(node, event, proxyId, L"zone proxy"))
      event->setRootId(0);
}

// Reason codes of the network path check that name a root-cause node.
static void CorrelateNodeUnreachable(Node *node, Event *event)
{
   node->setDownEventId(event->getId());
   if (!IsTopologyCorrelationEnabled())
   {
      ovlog_debug_tag(CORRELATION_TAG, 6, L"C_SysNodeUnreachable: topology based event correlation disabled");
      return;
   }
   const wchar_t *reasonText = ParameterAt(*event, 1);
   if (reasonText == nullptr)
      return;
   uint32_t reason = ParseUnsigned(reasonText);
   uint32_t rootCauseNodeId = ParseUnsigned(ParameterAt(*event, 3));
   // Reason 5 blames the agent of the named node, the other three the node itself. With reason "5"
   // and third parameter "0x64", node 100's agent-down event becomes the root; with reason "2" it
   // is that node's down event.
   if ((reason == 1) || (reason == 2) || (reason == 4) || (reason == 5))
   {
      std::shared_ptr<NetObj> object = FindObjectById(rootCauseNodeId, OBJECT_NODE);
      auto *rootCause = static_cast<Node *>(object.get());
      if (rootCause != nullptr)
         event->setRootId((reason == 5) ? rootCause->getAgentDownEventId() : rootCause->getDownEventId());
   }
   else if ((reason == 9) && IsServerFlagSet(AF_NO_NETWORK_CONNECTIVITY))
   {
      event->setRootId(s_networkLostEventId.load());
   }
}

// Only records the loop's destination and event id on the node; the event's own root is left
// alone.
static void CorrelateRoutingLoop(Node *node, const Event &event)
{
   const wchar_t *address = NamedParameter(event, L"destAddress");
   node->setRoutingLoopEvent(InetAddress::parse((address != nullptr) ? address : L""), ParseUnsigned(NamedParameter(event, L"destNodeId")),
                             event.getId());
}

static void CorrelateNodeEvent(Node *node, Event *event)
{
   switch (event->getCode())
   {
   case SYS_IF_DOWN:
   case SYS_IF_EXPECTED_DOWN:
      RememberInterfaceDown(node, *event);
      TieToNodeDown(node, event);
      break;
   case SYS_SERVICE_DOWN:
      TieToNodeDown(node, event);
      break;
   case SYS_SNMP_UNREACHABLE:
      CorrelateProtocolUnreachable(node, event, node->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE), L"SNMP proxy");
      break;
   case SYS_ETHERNET_IP_UNREACHABLE:
      CorrelateProtocolUnreachable(node, event, node->getEffectiveProxy(ProxyKind::ETHERNET_IP, ProxySelection::AVAILABLE), L"EtherNet/IP proxy");
      break;
   case SYS_ICMP_UNREACHABLE:
      CorrelateProtocolUnreachable(node, event, node->getEffectiveProxy(ProxyKind::ICMP), L"ICMP proxy");
      break;
   case SYS_SSH_UNREACHABLE:
      CorrelateProtocolUnreachable(node, event, node->getEffectiveProxy(ProxyKind::SSH), L"SSH proxy");
      break;
   case SYS_MODBUS_UNREACHABLE:
      CorrelateProtocolUnreachable(node, event, node->getEffectiveProxy(ProxyKind::MODBUS, ProxySelection::AVAILABLE), L"Modbus proxy");
      break;
   case SYS_AGENT_UNREACHABLE:
      // Kept even when the node is down too, because events of other nodes that use this one as
      // proxy look it up.
      node->setAgentDownEventId(event->getId());
      TieToNodeDown(node, event);
      break;
   case SYS_NODE_DOWN:
      CorrelateNodeDown(node, event);
      break;
   case SYS_NODE_UP:
      // From here on, new events can no longer be tied to the outage that has ended.
      node->setDownEventId(0);
      break;
   case SYS_AGENT_OK:
      node->setAgentDownEventId(0);
      break;
   // Remembered like a down interface, but not tied to a node outage.
   case SYS_IF_DISABLED:
      RememberInterfaceDown(node, *event);
      break;
   case SYS_NETWORK_CONNECTION_LOST:
      s_networkLostEventId = event->getId();
      break;
   case SYS_NODE_UNREACHABLE:
      CorrelateNodeUnreachable(node, event);
      break;
   case SYS_ROUTING_LOOP_DETECTED:
      CorrelateRoutingLoop(node, *event);
      break;
   default:
      break;
   }
}

static void CorrelateAccessPointDown(const AccessPoint &accessPoint, Event *event)
{
   if (!IsTopologyCorrelationEnabled())
   {
      ovlog_debug_tag(CORRELATION_TAG, 6, L"C_SysApDown: topology based event correlation disabled");
      return;
   }
   if (IsServerFlagSet(AF_NO_NETWORK_CONNECTIVITY))
   {
      event->setRootId(s_networkLostEventId.load());
      return;
   }
   std::shared_ptr<NetObj> object = FindObjectById(accessPoint.getControllerId(), OBJECT_NODE);
   // The controller counts as the cause only when it is unreachable without a network path
   // problem; otherwise, or when it isn't found, the root stays as it was.
   if ((object != nullptr) && HasState(*object, DCSF_UNREACHABLE) && !HasState(*object, DCSF_NETWORK_PATH_PROBLEM))
      event->setRootId(static_cast<Node *>(object.get())->getDownEventId());
}

static void CorrelateObjectEvent(NetObj &source, Event *event)
{
   // The class checks make the casts valid; events of other object classes pass unchanged.
   if (source.getObjectClass() == OBJECT_NODE)
      CorrelateNodeEvent(static_cast<Node *>(&source), event);
   else if ((source.getObjectClass() == OBJECT_ACCESSPOINT) && (event->getCode() == SYS_AP_DOWN))
      CorrelateAccessPointDown(static_cast<const AccessPoint &>(source), event);
}

void InstallNodeEventCorrelation()
{
   SetObjectEventCorrelator(CorrelateObjectEvent);
}
