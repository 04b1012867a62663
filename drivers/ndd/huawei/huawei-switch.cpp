// Huawei switches running VRP: Ethernet ports numbered in ifTable order,
// 802.1x port state and the STP bridge identifier from the vendor's tables,
// and how to drive the VRP command line.
#include "huawei.h"

#include <ndd-oid.h>
#include <ovsnmp-request.h>
#include <ovtext.h>
#include <ovversion.h>

#include <iterator>

namespace
{
// hwDot1xPortTable columns of a port: 2 enabled, 5 port mode, 11 authorized.
SNMP_ObjectId Dot1xPortObject(uint32_t column, uint32_t port)
{
   return {1, 3, 6, 1, 4, 1, 2011, 5, 25, 40, 4, 1, 14, 1, column, port};
}

// Reads one cell of the port table. False covers a missing row as well as a failed request, and
// the value may be used only after true.
bool ReadDot1xColumn(SNMP_Transport *transport, uint32_t column, uint32_t port, int32_t *value)
{
   SNMP_ObjectId oid = Dot1xPortObject(column, port);
   return SnmpGetEx(transport, nullptr, oid.value(), oid.length(), value, sizeof(int32_t), 0) == SNMP_ERR_SUCCESS;
}

// PAE states as the server counts them.
const int32_t PAE_STATE_CONNECTING = 2;
const int32_t PAE_STATE_AUTHENTICATED = 5;
const int32_t PAE_STATE_FORCE_AUTH = 8;
const int32_t PAE_STATE_FORCE_UNAUTH = 9;
} // namespace

const wchar_t *HuaweiSWDriver::getName() const
{
   return L"HUAWEI-SW";
}

const wchar_t *HuaweiSWDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

// Accepts the prefix itself and everything below it: 2011.2.23 and 2011.2.23.501 both rate 255,
// 2011.2.2 rates 0.
int HuaweiSWDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 2011, 2, 23};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

// The object identifier has already decided the matter, so the device is not asked anything.
bool HuaweiSWDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

// Fills in the vendor alone; the other fields keep what the caller put there, which is why callers
// pass a zeroed structure.
bool HuaweiSWDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"Huawei", std::size(hwInfo->vendor));
   return true;
}

InterfaceList *HuaweiSWDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   // VRP names its ports only in ifXTable, whatever the node's setting.
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, true);
   if (interfaces == nullptr)
      return nullptr;
   // Counts Ethernet entries only. For GigabitEthernet0/0/1, LoopBack0, GigabitEthernet0/0/2 the
   // ports are 1 and 2, the loopback using up no number. The numbers depend on the list order, so
   // the list must not be reordered before this loop.
   uint32_t port = 1;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      // Type 6 is ethernetCsmacd. Other interfaces keep the location and the physical flag the
      // base class gave them.
      if (iface->type != 6)
         continue;
      iface->isPhysicalPort = true;
      iface->location.chassis = 1;
      iface->location.module = 0;
      iface->location.port = port++;
   }
   return interfaces;
}

// A device without SNMP, or whose global 802.1x switch does not read as 1, counts as not
// supporting it.
bool HuaweiSWDriver::is8021xSupported(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return transport != nullptr && CheckSNMPIntegerValue(transport, L".1.3.6.1.4.1.2011.5.25.40.4.1.2.0", 1);
}

// Walks from the enabled flag to the port mode to the authorization result, stopping at the first
// that settles the answer. On any failed read, a disabled port or an unknown mode *paeState keeps
// the caller's value; *backendState is never written.
void HuaweiSWDriver::get8021xPortState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t port, int32_t *paeState,
                                       int32_t *backendState)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   int32_t value;
   if (transport == nullptr || !ReadDot1xColumn(transport, 2, port, &value) || value != 1)
      return;
   if (!ReadDot1xColumn(transport, 5, port, &value))
      return;
   // Modes 2 and 3 fix the state by configuration, so the authorization column is not read for
   // them.
   if (value == 2)
   {
      *paeState = PAE_STATE_FORCE_AUTH;
      return;
   }
   if (value == 3)
   {
      *paeState = PAE_STATE_FORCE_UNAUTH;
      return;
   }
   // The variable holds the mode on the left of the test and the authorization result after the
   // read on the right. Only mode 1 gets that far; then 1 means authenticated and anything else
   // connecting.
   if (value != 1 || !ReadDot1xColumn(transport, 11, port, &value))
      return;
   *paeState = (value == 1) ? PAE_STATE_AUTHENTICATED : PAE_STATE_CONNECTING;
}

// Names the same three columns that get8021xPortState reads and must change along with it. All
// three are listed although the read itself may stop after the first.
void HuaweiSWDriver::list8021xPortStateObjects(NObject *node, DriverData *driverData, uint32_t port, std::vector<SNMP_ObjectId> *objects)
{
   for (uint32_t column : {2, 5, 11})
      objects->push_back(Dot1xPortObject(column, port));
}

// The answer is wanted as raw bytes, with their count in size. Fewer than eight cannot hold the
// priority and a six-byte address, so MacAddress::NONE is returned, as it is when the read fails.
MacAddress HuaweiSWDriver::getStpBridgeId(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   uint8_t bridgeId[16];
   uint32_t size = 0;
   if (transport == nullptr ||
       SnmpGetEx(transport, L".1.3.6.1.4.1.2011.5.25.42.4.1.19.1.2.0", nullptr, 0, bridgeId, sizeof(bridgeId), SG_RAW_RESULT, &size) !=
           SNMP_ERR_SUCCESS ||
       size < 8)
      return MacAddress::NONE;
   return MacAddress(bridgeId + 2, 6); // after the two priority bytes
}

void HuaweiSWDriver::getSSHDriverHints(SSHDriverHints *hints) const
{
   // Matches both <core> and [core-GigabitEthernet0/0/1]. A slash is accepted only after a hyphen,
   // which is where the name of the current view follows the host name.
   hints->promptPattern = "^[<\\[][\\w.-]+([-][\\w/.-]+)?[>\\]]\\s*$";
   // Square brackets only: <core> matches the pattern above but not this one, which is how the two
   // levels are told apart.
   hints->enabledPromptPattern = "^\\[[\\w.-]+([-][\\w/.-]+)?\\]\\s*$";
   hints->enableCommand = "super";
   hints->enablePromptPattern = "[Pp]assword:\\s*$";
   // Turns paging off for this session only; the pager prompt and the space that answers it cover
   // output that is paged all the same.
   hints->paginationDisableCommand = "screen-length 0 temporary";
   hints->paginationPrompt = "---- More ----|  ---- More ----|^--More--";
   hints->paginationContinue = " ";
   hints->exitCommand = "quit";
   hints->testCommand = "display version | include VRP";
   hints->testCommandOutput = "VRP";
   hints->commandTimeout = 30000;
   hints->connectTimeout = 15000;
}
