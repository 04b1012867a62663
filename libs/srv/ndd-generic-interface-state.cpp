#include "ndd-generic.h"

#include <ovsrvndd.h>

namespace
{
const SNMP_ObjectId IF_SPEED{1, 3, 6, 1, 2, 1, 2, 2, 1, 5};
const SNMP_ObjectId IF_ADMIN_STATUS{1, 3, 6, 1, 2, 1, 2, 2, 1, 7};
const SNMP_ObjectId IF_OPER_STATUS{1, 3, 6, 1, 2, 1, 2, 2, 1, 8};
const SNMP_ObjectId IF_HIGH_SPEED{1, 3, 6, 1, 2, 1, 31, 1, 1, 1, 15};

bool ReadNumber(SNMP_Transport *transport, const SNMP_ObjectId &oid, uint32_t *value)
{
   return SnmpGet(SNMP_VERSION_DEFAULT, transport, nullptr, oid.value(), oid.length(), value, sizeof(uint32_t), 0) == SNMP_ERR_SUCCESS;
}

InterfaceOperState OperStateFromIfOperStatus(int32_t status)
{
   switch (status)
   {
   case 1:
      return IF_OPER_STATE_UP;
   case 2:
   case 7:
      return IF_OPER_STATE_DOWN;
   case 3:
      return IF_OPER_STATE_TESTING;
   case 5:
      return IF_OPER_STATE_DORMANT;
   case 6:
      return IF_OPER_STATE_NOT_PRESENT;
   default:
      return IF_OPER_STATE_UNKNOWN;
   }
}
} // namespace

bool NetworkDeviceDriver::getInterfaceSpeed(SNMP_Transport *transport, uint32_t ifIndex, int ifTableSuffixLength,
                                            const uint32_t *ifTableSuffix, uint64_t *speed)
{
   uint32_t highSpeed = 0;
   bool highSpeedRead = ReadNumber(transport, InterfaceInstance(IF_HIGH_SPEED, ifIndex, ifTableSuffixLength, ifTableSuffix), &highSpeed);
   if (highSpeedRead && highSpeed >= 2000)
   {
      *speed = static_cast<uint64_t>(highSpeed) * 1000000;
      return true;
   }

   // Below 2000 Mbit/s ifSpeed, which counts in bit/s, is the more precise of the two.
   uint32_t ifSpeed;
   if (ReadNumber(transport, InterfaceInstance(IF_SPEED, ifIndex, ifTableSuffixLength, ifTableSuffix), &ifSpeed))
   {
      *speed = ifSpeed;
      return true;
   }
   if (!highSpeedRead)
      return false;
   *speed = static_cast<uint64_t>(highSpeed) * 1000000;
   return true;
}

void NetworkDeviceDriver::getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex,
                                            const wchar_t *ifName, uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix,
                                            InterfaceAdminState *ifAdminState, InterfaceOperState *ifOperState, uint64_t *speed)
{
   *ifAdminState = IF_ADMIN_STATE_UNKNOWN;
   *ifOperState = IF_OPER_STATE_UNKNOWN;
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return;

   SNMP_PDU *response;
   if (SnmpGetObjects(transport,
                      {InterfaceInstance(IF_ADMIN_STATUS, ifIndex, ifTableSuffixLength, ifTableSuffix),
                       InterfaceInstance(IF_OPER_STATUS, ifIndex, ifTableSuffixLength, ifTableSuffix)},
                      &response) != SNMP_ERR_SUCCESS)
      return;

   int32_t adminStatus = (response->getNumVariables() > 0) ? response->getVariable(0)->getValueAsInt() : 0;
   if (adminStatus == 1 || adminStatus == 3)
   {
      *ifAdminState = static_cast<InterfaceAdminState>(adminStatus);
      *ifOperState =
          (response->getNumVariables() >= 2) ? OperStateFromIfOperStatus(response->getVariable(1)->getValueAsInt()) : IF_OPER_STATE_UNKNOWN;
      if (*ifOperState == IF_OPER_STATE_UP || *ifOperState == IF_OPER_STATE_TESTING || *ifOperState == IF_OPER_STATE_DORMANT)
         getInterfaceSpeed(transport, ifIndex, ifTableSuffixLength, ifTableSuffix, speed);
   }
   else if (adminStatus == 2)
   {
      *ifAdminState = IF_ADMIN_STATE_DOWN;
      *ifOperState = IF_OPER_STATE_DOWN;
   }
   delete response;
}
