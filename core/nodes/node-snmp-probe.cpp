// The configuration poll's SNMP probe: working settings (the stored ones,
// else the zone's ports, versions and credentials unless they are locked),
// the device driver and its analysis, the system group, then the MIB
// checks of the SNMP capabilities.
#include "node-snmp-reads.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-comm-snmp.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-kernel-ndd.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-usable-address.h"
#include "node-conf-poll-internal.h"

#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrvndd.h>

#define SNMP_PROBE_TAG L"poll.conf"

// The node's own test OID first, then the system group's, then each
// driver's.
static StringList SnmpTestOids(const Node &node)
{
   StringList oids;
   SharedString custom = node.getCustomAttribute(L"snmp.testoid");
   if (!custom.isEmpty())
      oids.add(custom.cstr());
   oids.add(L".1.3.6.1.2.1.1.2.0");
   oids.add(L".1.3.6.1.2.1.1.1.0");
   GetDriverTestOIDs(&oids);
   return oids;
}

// A stored transport that answers, else (settings not locked) the first
// working settings of the node's own and, when the node may be offered
// them, the zone's, adopted by the node.
bool NodeConfPollSteps::findSnmpSettings(Node &node, std::unique_ptr<SNMP_Transport> *transport)
{
   StringList testOids = SnmpTestOids(node);
   *transport = node.createSnmpTransport();
   if ((*transport != nullptr) &&
       SnmpTestRequest(transport->get(), testOids, ConfigReadBoolean(L"SNMP.Discovery.SeparateProbeRequests", false)))
      return true;
   transport->reset();
   ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): node is not responding to SNMP using current settings", node.name);
   if (node.getFlags() & NF_SNMP_SETTINGS_LOCKED)
   {
      node.sendPollerMsg(L"   Node is not responding to SNMP using current settings and SNMP settings are locked\r\n");
      ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): SNMP settings are locked, skip SnmpCheckCommSettings()", node.name);
      return false;
   }
   uint32_t proxyId = node.getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE);
   InetAddress address = (proxyId == node.id) ? InetAddress::LOOPBACK : node.getPrimaryIpAddress();
   SNMP_Version version = node.getSnmpVersion();
   std::unique_ptr<SNMP_SecurityContext> context(node.getSnmpSecurityContext());
   transport->reset(SnmpCheckCommSettings(proxyId, address, &version, node.getSnmpPort(), GetWellKnownPorts(L"snmp", node.getZoneUIN()),
                                          context.get(), testOids, node.getZoneUIN(), false, node.mayOfferStoredCredentials(),
                                          node.getSnmpMinVersion()));
   if (*transport == nullptr)
   {
      node.sendPollerMsg(L"   No response from SNMP agent\r\n");
      ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): unable to create SNMP transport", node.name);
      return false;
   }
   (*transport)->setSnmpVersion(version);
   node.setSnmpVersion(version);
   node.setSnmpPort((*transport)->getPort());
   if ((*transport)->getSecurityContext() != nullptr)
      node.setSnmpSecurityContext(*(*transport)->getSecurityContext());
   if (version == SNMP_VERSION_3)
   {
      wchar_t engineId[128];
      ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): SNMPv3 authoritative engine ID: %ls", node.name,
                      (*transport)->getAuthoritativeEngine().idToHexW(engineId, 128));
      ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): SNMPv3 context engine ID: %ls", node.name,
                      (*transport)->getContextEngine().idToHexW(engineId, 128));
   }
   return true;
}

// A failed read keeps the stored id: the driver is chosen by it, and
// another driver would start without the node's driver data.
bool NodeConfPollSteps::updateSnmpObjectId(Node &node, SNMP_Transport *transport)
{
   SNMP_ObjectId oid;
   if (SnmpGet(node.getSnmpVersion(), transport, L".1.3.6.1.2.1.1.2.0", nullptr, 0, &oid, sizeof(oid), SG_OBJECT_ID_RESULT) !=
       SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): cannot read sysObjectID, the stored one stays", node.name);
      return false;
   }
   LockGuard guard(node.m_mutex);
   if (node.m_snmp.objectId.equals(oid))
      return false;
   node.m_snmp.objectId = oid;
   return true;
}

// Another driver than before starts without the old one's data.
void NodeConfPollSteps::selectDeviceDriver(Node &node, SNMP_Transport *transport)
{
   SharedString manual = node.getCustomAttribute(L"snmp.driver");
   NetworkDeviceDriver *driver = FindDriverForNode(node.name, node.getSnmpObjectId(), manual.cstrOrNull(), transport);
   ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): selected device driver %ls", node.name, driver->getName());
   bool same;
   {
      LockGuard guard(node.m_mutex);
      same = (node.m_device.driver == driver);
      if (!same)
      {
         node.m_device.driver = driver;
         node.m_device.driverData.reset();
      }
   }
   if (same)
      node.sendPollerMsg(L"   Use previously selected network device driver %ls\r\n", driver->getName());
   else
      node.sendPollerMsg(L"   New network device driver selected: %ls\r\n", driver->getName());
}

bool NodeConfPollSteps::confPollSnmp(Node &node)
{
   uint32_t flags = node.getFlags();
   if (((node.getCapabilities() & NC_IS_SNMP) && (node.getState() & NSF_SNMP_UNREACHABLE) &&
        !ConfigReadBoolean(L"Objects.Nodes.ConfigurationPoll.AlwaysCheckSNMP", true)) ||
       !IsUsableUnicastAddress(node.getPrimaryIpAddress()) || (flags & NF_DISABLE_SNMP))
   {
      node.sendPollerMsg(L"   SNMP polling is %ls\r\n", (flags & NF_DISABLE_SNMP) ? L"disabled" : L"not possible");
      return false;
   }
   node.sendPollerMsg(L"   Checking SNMP...\r\n");
   ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): calling SnmpCheckCommSettings()", node.name);
   std::unique_ptr<SNMP_Transport> transport;
   if (!findSnmpSettings(node, &transport))
      return false;

   bool restored;
   {
      LockGuard guard(node.m_mutex);
      node.m_capabilities |= NC_IS_SNMP;
      restored = (node.m_state & NSF_SNMP_UNREACHABLE) != 0;
      node.m_state &= ~NSF_SNMP_UNREACHABLE;
   }
   if (restored)
   {
      EventBuilder(SYS_SNMP_OK, node.id).post();
      node.sendPollerMsg(L"\x7Fi"
                         L"   Connectivity with SNMP agent restored\r\n");
   }
   const wchar_t *versionText = SnmpVersionText(node.getSnmpVersion());
   node.sendPollerMsg(L"   SNMP agent is active (version %ls)\r\n", versionText);
   ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): SNMP agent detected (version %ls)", node.name, versionText);
   onProbeReachedNode(node);

   bool changed = updateSnmpObjectId(node, transport.get());
   selectDeviceDriver(node, transport.get());
   analyzeDeviceWithDriver(node, transport.get());

   node.sendPollerMsg(L"   Collecting system information from SNMP agent...\r\n");
   changed |= querySnmpSysProperty(node, transport.get(), L".1.3.6.1.2.1.1.5.0", L"name", &node.m_sysName);
   changed |= querySnmpSysProperty(node, transport.get(), L".1.3.6.1.2.1.1.4.0", L"contact", &node.m_system.sysContact);
   changed |= querySnmpSysProperty(node, transport.get(), L".1.3.6.1.2.1.1.6.0", L"location", &node.m_system.sysLocation);
   checkSnmpMibCapabilities(node, transport.get());
   changed |= checkLldp(node, transport.get());
   checkSnmpRoutingAndWireless(node, transport.get());
   return changed;
}

bool NodeConfPollSteps::querySnmpSysProperty(Node &node, SNMP_Transport *transport, const wchar_t *oid, const wchar_t *propertyName,
                                             String *field)
{
   wchar_t buffer[256] = L"";
   if (SnmpGet(node.getSnmpVersion(), transport, oid, nullptr, 0, buffer, sizeof(buffer), SG_STRING_RESULT) != SNMP_ERR_SUCCESS)
      return false;
   {
      LockGuard guard(node.m_mutex);
      if (field->equals(buffer))
         return false;
      *field = buffer;
   }
   node.sendPollerMsg(L"   System %ls changed to %ls\r\n", propertyName, buffer);
   return true;
}

std::shared_ptr<DriverData> Node::getDriverData() const
{
   LockGuard guard(m_mutex);
   return m_device.driverData;
}
