// The device data of a discovered address that answered the full probe:
// protocols, sysObjectID and driver, agent version and platform, the
// interface list and the capability flags the discovery filters read.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ndd.h"
#include <ovsrv-snmp-device-context.h>
#include "ovcore-nodes-discovery-probe.h"

#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrv-agent-errors.h>

#include <cwchar>

// Fills the DiscoveryFilterData of a discovered address from whichever connections its record
// holds. SNMP data with the driver, and agent data, come first and set their flags; the interface
// list and the capabilities follow and go by those flags to choose whom to ask. The DiscoveredNode
// script class reads the result.
#define DEVICE_DATA_TAG L"poll.discovery"

namespace
{
// Only the success of the request counts; the value read into buffer is dropped.
bool SnmpAnswers(SNMP_Transport *transport, const wchar_t *oid)
{
   wchar_t buffer[256];
   return SnmpGet(SNMP_VERSION_DEFAULT, transport, oid, nullptr, 0, buffer, sizeof(buffer), SG_STRING_RESULT) == SNMP_ERR_SUCCESS;
}

// Stricter than SnmpAnswers: no answer and any value but 1, such as 2, both give false.
bool SnmpIntegerIsOne(SNMP_Transport *transport, const wchar_t *oid)
{
   uint32_t value = 0;
   return (SnmpGet(SNMP_VERSION_DEFAULT, transport, oid, nullptr, 0, &value, sizeof(value), 0) == SNMP_ERR_SUCCESS) && (value == 1);
}

void CollectSnmpData(DiscoveredAddress *record, DiscoveryFilterData *data, const String &address)
{
   SNMP_Transport *transport = record->snmpTransport.get();
   data->flags |= DNF_SNMP;
   data->snmpVersion = transport->getSnmpVersion();
   SnmpGet(SNMP_VERSION_DEFAULT, transport, L".1.3.6.1.2.1.1.2.0", nullptr, 0, &data->snmpObjectId, sizeof(SNMP_ObjectId),
           SG_OBJECT_ID_RESULT);
   // The driver is chosen with the object ID requested just above, and CollectInterfaces relies on
   // it whenever DNF_SNMP is set.
   data->driver = FindDriverForNode(address.cstr(), data->snmpObjectId, nullptr, transport);
   ovlog_debug_tag(DEVICE_DATA_TAG, 4, L"AcceptNewNodeStage1(%ls): selected device driver %ls", address.cstr(), data->driver->getName());
}

void CollectAgentData(DiscoveredAddress *record, DiscoveryFilterData *data)
{
   data->flags |= DNF_AGENT;
   // The connection is shared with the record, not moved out of it; the agent methods of the
   // script class use this one.
   data->agentConnection = record->agentConnection;
   if (data->agentConnection->getParameter(L"Agent.Version", data->agentVersion, 64) != ERR_SUCCESS)
      data->agentVersion[0] = 0;
   if (data->agentConnection->getParameter(L"System.PlatformName", data->platformName, 64) != ERR_SUCCESS)
      data->platformName[0] = 0;
}

// The agent's list is preferred; the driver is asked over SNMP only when there is none. With
// neither source ifList stays null, which the script sees as an empty array.
void CollectInterfaces(DiscoveredAddress *record, DiscoveryFilterData *data)
{
   if (data->flags & DNF_AGENT)
      data->ifList.reset(data->agentConnection->getInterfaceList());
   if ((data->ifList == nullptr) && (data->flags & DNF_SNMP))
   {
      SnmpDeviceContext context(record->snmpTransport.get());
      DriverData *driverData = nullptr;
      data->driver->analyzeDevice(&context, data->snmpObjectId, data, &driverData);
      // data takes ownership of what analyzeDevice returned, while the plain pointer is still
      // passed to getInterfaces.
      data->driverData.reset(driverData);
      data->ifList.reset(
          data->driver->getInterfaces(&context, data, driverData, ConfigReadBoolean(L"Objects.Interfaces.UseIfXTable", true)));
   }
}

bool AgentForwardsIp(AgentConnectionEx *connection)
{
   wchar_t value[64];
   if (connection->getParameter(L"Net.IP.Forwarding", value, 64) != ERR_SUCCESS)
      return false;
   wchar_t *end;
   // Text that does not start with a number converts to 0 and so counts as not forwarding.
   return wcstoul(value, &end, 10) != 0;
}

// The agent is asked about forwarding only without SNMP; a device that has both is judged by SNMP
// alone.
void CollectCapabilities(DiscoveredAddress *record, DiscoveryFilterData *data)
{
   if (data->flags & DNF_SNMP)
   {
      SNMP_Transport *transport = record->snmpTransport.get();
      if (SnmpIntegerIsOne(transport, L".1.3.6.1.2.1.4.1.0"))
         data->flags |= DNF_ROUTER;
      if (SnmpAnswers(transport, L".1.3.6.1.2.1.17.1.1.0"))
         data->flags |= DNF_BRIDGE;
      if (SnmpIntegerIsOne(transport, L".1.3.6.1.4.1.9.9.23.1.3.1.0"))
         data->flags |= DNF_CDP;
      if (SnmpIntegerIsOne(transport, L".1.3.6.1.4.1.45.1.6.13.1.2.0"))
         data->flags |= DNF_SONMP;
      if (SnmpAnswers(transport, L".1.0.8802.1.1.2.1.3.2.0"))
         data->flags |= DNF_LLDP;
   }
   else if ((data->flags & DNF_AGENT) && AgentForwardsIp(data->agentConnection.get()))
   {
      data->flags |= DNF_ROUTER;
   }
}
} // namespace

// A null connection or a zero SSH port simply leaves its flag unset. CollectInterfaces and
// CollectCapabilities depend on the flags and the driver set before them, so they stay last.
void CollectDiscoveredDeviceData(DiscoveredAddress *record)
{
   record->filterData = std::make_unique<DiscoveryFilterData>(record->ipAddr, record->zoneUIN);
   DiscoveryFilterData *data = record->filterData.get();
   const String address = record->ipAddr.toString();
   if (record->snmpTransport != nullptr)
      CollectSnmpData(record, data, address);
   if (record->agentConnection != nullptr)
      CollectAgentData(record, data);
   if (record->sshPort != 0)
      data->flags |= DNF_SSH;
   CollectInterfaces(record, data);
   CollectCapabilities(record, data);
}
