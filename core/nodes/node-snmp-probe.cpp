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
#include "ovcore-objects-usable-address.h"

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
bool Node::findSnmpSettings(std::unique_ptr<SNMP_Transport> *transport)
{
   StringList testOids = SnmpTestOids(*this);
   *transport = createSnmpTransport();
   if ((*transport != nullptr) &&
       SnmpTestRequest(transport->get(), testOids, ConfigReadBoolean(L"SNMP.Discovery.SeparateProbeRequests", false)))
      return true;
   transport->reset();
   ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): node is not responding to SNMP using current settings", name);
   if (getFlags() & NF_SNMP_SETTINGS_LOCKED)
   {
      sendPollerMsg(L"   Node is not responding to SNMP using current settings and SNMP settings are locked\r\n");
      ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): SNMP settings are locked, skip SnmpCheckCommSettings()", name);
      return false;
   }
   uint32_t proxyId = getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE);
   InetAddress address = (proxyId == id) ? InetAddress::LOOPBACK : getPrimaryIpAddress();
   SNMP_Version version = getSnmpVersion();
   std::unique_ptr<SNMP_SecurityContext> context(getSnmpSecurityContext());
   transport->reset(SnmpCheckCommSettings(proxyId, address, &version, getSnmpPort(), context.get(), testOids, getZoneUIN(), false,
                                          mayOfferStoredCredentials(), getSnmpMinVersion()));
   if (*transport == nullptr)
   {
      sendPollerMsg(L"   No response from SNMP agent\r\n");
      ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): unable to create SNMP transport", name);
      return false;
   }
   (*transport)->setSnmpVersion(version);
   setSnmpVersion(version);
   setSnmpPort((*transport)->getPort());
   if ((*transport)->getSecurityContext() != nullptr)
      setSnmpSecurityContext(*(*transport)->getSecurityContext());
   if (version == SNMP_VERSION_3)
   {
      wchar_t engineId[128];
      ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): SNMPv3 authoritative engine ID: %ls", name,
                      (*transport)->getAuthoritativeEngine().idToHexW(engineId, 128));
      ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): SNMPv3 context engine ID: %ls", name,
                      (*transport)->getContextEngine().idToHexW(engineId, 128));
   }
   return true;
}

bool Node::updateSnmpObjectId(SNMP_Transport *transport)
{
   // A failed read leaves the two-zero-part id, which counts as none.
   SNMP_ObjectId oid({0, 0});
   SnmpGet(getSnmpVersion(), transport, L".1.3.6.1.2.1.1.2.0", nullptr, 0, &oid, sizeof(oid), SG_OBJECT_ID_RESULT);
   LockGuard guard(m_mutex);
   if (m_snmp.objectId.equals(oid))
      return false;
   m_snmp.objectId = oid;
   return true;
}

// Another driver than before starts without the old one's data.
void Node::selectDeviceDriver(SNMP_Transport *transport)
{
   SharedString manual = getCustomAttribute(L"snmp.driver");
   NetworkDeviceDriver *driver = FindDriverForNode(name, getSnmpObjectId(), manual.cstrOrNull(), transport);
   ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): selected device driver %ls", name, driver->getName());
   bool same;
   {
      LockGuard guard(m_mutex);
      same = (m_device.driver == driver);
      if (!same)
      {
         m_device.driver = driver;
         m_device.driverData.reset();
      }
   }
   if (same)
      sendPollerMsg(L"   Use previously selected network device driver %ls\r\n", driver->getName());
   else
      sendPollerMsg(L"   New network device driver selected: %ls\r\n", driver->getName());
}

bool Node::confPollSnmp()
{
   uint32_t flags = getFlags();
   if (((getCapabilities() & NC_IS_SNMP) && (getState() & NSF_SNMP_UNREACHABLE) &&
        !ConfigReadBoolean(L"Objects.Nodes.ConfigurationPoll.AlwaysCheckSNMP", true)) ||
       !IsUsableUnicastAddress(getPrimaryIpAddress()) || (flags & NF_DISABLE_SNMP))
   {
      sendPollerMsg(L"   SNMP polling is %ls\r\n", (flags & NF_DISABLE_SNMP) ? L"disabled" : L"not possible");
      return false;
   }
   sendPollerMsg(L"   Checking SNMP...\r\n");
   ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): calling SnmpCheckCommSettings()", name);
   std::unique_ptr<SNMP_Transport> transport;
   if (!findSnmpSettings(&transport))
      return false;

   bool restored;
   {
      LockGuard guard(m_mutex);
      m_capabilities |= NC_IS_SNMP;
      restored = (m_state & NSF_SNMP_UNREACHABLE) != 0;
      m_state &= ~NSF_SNMP_UNREACHABLE;
   }
   if (restored)
   {
      EventBuilder(SYS_SNMP_OK, id).post();
      sendPollerMsg(L"\x7Fi"
                    L"   Connectivity with SNMP agent restored\r\n");
   }
   const wchar_t *versionText = SnmpVersionText(getSnmpVersion());
   sendPollerMsg(L"   SNMP agent is active (version %ls)\r\n", versionText);
   ovlog_debug_tag(SNMP_PROBE_TAG, 5, L"ConfPoll(%ls): SNMP agent detected (version %ls)", name, versionText);
   onProbeReachedNode();

   bool changed = updateSnmpObjectId(transport.get());
   selectDeviceDriver(transport.get());
   analyzeDeviceWithDriver(transport.get());

   sendPollerMsg(L"   Collecting system information from SNMP agent...\r\n");
   changed |= querySnmpSysProperty(transport.get(), L".1.3.6.1.2.1.1.5.0", L"name", &m_sysName);
   changed |= querySnmpSysProperty(transport.get(), L".1.3.6.1.2.1.1.4.0", L"contact", &m_system.sysContact);
   changed |= querySnmpSysProperty(transport.get(), L".1.3.6.1.2.1.1.6.0", L"location", &m_system.sysLocation);
   checkSnmpMibCapabilities(transport.get());
   changed |= checkLldp(transport.get());
   checkSnmpRoutingAndWireless(transport.get());
   return changed;
}

bool Node::querySnmpSysProperty(SNMP_Transport *transport, const wchar_t *oid, const wchar_t *propertyName, String *field)
{
   wchar_t buffer[256] = L"";
   if (SnmpGet(getSnmpVersion(), transport, oid, nullptr, 0, buffer, sizeof(buffer), SG_STRING_RESULT) != SNMP_ERR_SUCCESS)
      return false;
   {
      LockGuard guard(m_mutex);
      if (field->equals(buffer))
         return false;
      *field = buffer;
   }
   sendPollerMsg(L"   System %ls changed to %ls\r\n", propertyName, buffer);
   return true;
}

std::shared_ptr<DriverData> Node::getDriverData() const
{
   LockGuard guard(m_mutex);
   return m_device.driverData;
}
