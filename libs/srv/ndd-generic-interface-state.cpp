// The generic driver's interface states and speed: admin and operational status and
// ifHighSpeed in one request, ifSpeed where it is more precise, and a fallback for agents
// that refuse part of it.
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
// ifHighSpeed counts in Mbit/s; below this ifSpeed, in bit/s, is the more
// precise of the two.
const uint32_t HIGH_SPEED_PRECISE_MBPS = 2000;

// From 2000 Mbit/s up ifHighSpeed; below it ifSpeed (ifSpeedInstance) is
// asked for.
// False, the speed untouched, when neither could be read.
bool SpeedAfterHighSpeed(SNMP_Transport *transport, const SNMP_ObjectId &ifSpeedInstance, bool highSpeedRead, uint32_t highSpeed,
                         uint64_t *speed)
{
   uint32_t ifSpeed;
   if (!(highSpeedRead && highSpeed >= HIGH_SPEED_PRECISE_MBPS) && ReadNumber(transport, ifSpeedInstance, &ifSpeed))
      *speed = ifSpeed;
   else if (highSpeedRead)
      *speed = static_cast<uint64_t>(highSpeed) * 1000000;
   else
      return false;
   return true;
}

// A number the response holds at that place; an exception (no such object
// or instance) or a missing variable is none.
bool NumberInResponse(const SNMP_PDU &response, size_t index, uint32_t *value)
{
   if (index >= response.getNumVariables())
      return false;
   const SNMP_Variable *variable = response.getVariable(index);
   if (variable->isException() || variable->getType() == ASN_NULL)
      return false;
   *value = variable->getValueAsUInt();
   return true;
}

// The speed matters only for an interface in one of these states.
bool IsActiveOperState(InterfaceOperState state)
{
   return state == IF_OPER_STATE_UP || state == IF_OPER_STATE_TESTING || state == IF_OPER_STATE_DORMANT;
}

// The states from the first two variables of the response.
void StatesFromResponse(const SNMP_PDU &response, InterfaceAdminState *ifAdminState, InterfaceOperState *ifOperState)
{
   int32_t adminStatus = (response.getNumVariables() > 0) ? response.getVariable(0)->getValueAsInt() : 0;
   if (adminStatus == 1 || adminStatus == 3)
   {
      *ifAdminState = static_cast<InterfaceAdminState>(adminStatus);
      *ifOperState =
          (response.getNumVariables() >= 2) ? OperStateFromIfOperStatus(response.getVariable(1)->getValueAsInt()) : IF_OPER_STATE_UNKNOWN;
   }
   else if (adminStatus == 2)
   {
      *ifAdminState = IF_ADMIN_STATE_DOWN;
      *ifOperState = IF_OPER_STATE_DOWN;
   }
}
} // namespace

bool NetworkDeviceDriver::getInterfaceSpeed(SNMP_Transport *transport, uint32_t ifIndex, int ifTableSuffixLength,
                                            const uint32_t *ifTableSuffix, uint64_t *speed)
{
   uint32_t highSpeed = 0;
   bool highSpeedRead = ReadNumber(transport, InterfaceInstance(IF_HIGH_SPEED, ifIndex, ifTableSuffixLength, ifTableSuffix), &highSpeed);
   return SpeedAfterHighSpeed(transport, InterfaceInstance(IF_SPEED, ifIndex, ifTableSuffixLength, ifTableSuffix), highSpeedRead, highSpeed,
                              speed);
}

// The status poll asks this of every interface, so the states and
// ifHighSpeed go in one request (ifSpeed follows only where ifHighSpeed does
// not settle the speed). An agent that refuses a variable of it (an SNMPv1
// agent without ifXTable answers noSuchName for the whole request) is asked
// for the states alone and the speed after.
void NetworkDeviceDriver::getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex,
                                            const wchar_t *ifName, uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix,
                                            InterfaceAdminState *ifAdminState, InterfaceOperState *ifOperState, uint64_t *speed)
{
   *ifAdminState = IF_ADMIN_STATE_UNKNOWN;
   *ifOperState = IF_OPER_STATE_UNKNOWN;
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return;

   SNMP_ObjectId adminStatus = InterfaceInstance(IF_ADMIN_STATUS, ifIndex, ifTableSuffixLength, ifTableSuffix);
   SNMP_ObjectId operStatus = InterfaceInstance(IF_OPER_STATUS, ifIndex, ifTableSuffixLength, ifTableSuffix);
   SNMP_PDU *response;
   if (SnmpGetObjects(transport, {adminStatus, operStatus, InterfaceInstance(IF_HIGH_SPEED, ifIndex, ifTableSuffixLength, ifTableSuffix)},
                      &response) != SNMP_ERR_SUCCESS)
      return;
   if (response->getErrorCode() == SNMP_PDU_ERR_SUCCESS)
   {
      StatesFromResponse(*response, ifAdminState, ifOperState);
      uint32_t highSpeed = 0;
      bool highSpeedRead = NumberInResponse(*response, 2, &highSpeed);
      delete response;
      if (!IsActiveOperState(*ifOperState))
         return;
      SpeedAfterHighSpeed(transport, InterfaceInstance(IF_SPEED, ifIndex, ifTableSuffixLength, ifTableSuffix), highSpeedRead, highSpeed,
                          speed);
      return;
   }
   delete response;

   if (SnmpGetObjects(transport, {adminStatus, operStatus}, &response) != SNMP_ERR_SUCCESS)
      return;
   StatesFromResponse(*response, ifAdminState, ifOperState);
   delete response;
   if (IsActiveOperState(*ifOperState))
      getInterfaceSpeed(transport, ifIndex, ifTableSuffixLength, ifTableSuffix, speed);
}

// The states with ifHighSpeed, and ifSpeed where the interface's last speed
// says that getInterfaceState will ask for it too.
static void AddGenericInterfaceStateObjects(uint32_t ifIndex, int ifTableSuffixLength, const uint32_t *ifTableSuffix, uint64_t lastSpeed,
                                            std::vector<SNMP_ObjectId> *objects)
{
   objects->push_back(InterfaceInstance(IF_ADMIN_STATUS, ifIndex, ifTableSuffixLength, ifTableSuffix));
   objects->push_back(InterfaceInstance(IF_OPER_STATUS, ifIndex, ifTableSuffixLength, ifTableSuffix));
   objects->push_back(InterfaceInstance(IF_HIGH_SPEED, ifIndex, ifTableSuffixLength, ifTableSuffix));
   if (lastSpeed < static_cast<uint64_t>(HIGH_SPEED_PRECISE_MBPS) * 1000000)
      objects->push_back(InterfaceInstance(IF_SPEED, ifIndex, ifTableSuffixLength, ifTableSuffix));
}

void NetworkDeviceDriver::getInterfaceStateObjects(NObject *node, DriverData *driverData, uint32_t ifIndex, int ifTableSuffixLength,
                                                   const uint32_t *ifTableSuffix, uint64_t lastSpeed, std::vector<SNMP_ObjectId> *objects)
{
   if (auto lister = dynamic_cast<StateObjectLister *>(this))
      lister->listInterfaceStateObjects(node, driverData, ifIndex, ifTableSuffixLength, ifTableSuffix, lastSpeed, objects);
   else
      AddGenericInterfaceStateObjects(ifIndex, ifTableSuffixLength, ifTableSuffix, lastSpeed, objects);
}

void StateObjectLister::listInterfaceStateObjects(NObject *, DriverData *, uint32_t ifIndex, int ifTableSuffixLength,
                                                  const uint32_t *ifTableSuffix, uint64_t lastSpeed, std::vector<SNMP_ObjectId> *objects)
{
   AddGenericInterfaceStateObjects(ifIndex, ifTableSuffixLength, ifTableSuffix, lastSpeed, objects);
}
