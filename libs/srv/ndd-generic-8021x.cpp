// The generic driver's 802.1X port state: whether the device has the port access table, and
// each port's authenticator and back-end states read in one request.
#include "ndd-generic.h"

#include <ovsrvndd.h>

bool NetworkDeviceDriver::is8021xSupported(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) && CheckSNMPIntegerValue(transport, L".1.0.8802.1.1.1.1.1.1.0", 1);
}

namespace
{
SNMP_ObjectId PaeStateInstance(uint32_t port)
{
   return SNMP_ObjectId{1, 0, 8802, 1, 1, 1, 1, 2, 1, 1, 1, port};
}

SNMP_ObjectId BackendStateInstance(uint32_t port)
{
   return SNMP_ObjectId{1, 0, 8802, 1, 1, 1, 1, 2, 1, 1, 2, port};
}
} // namespace

// dot1xAuthPaeState and dot1xAuthBackendAuthState of the port in one
// request: the status poll asks this of every port of a switch.
void NetworkDeviceDriver::get8021xPortState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t port, int *paeState,
                                            int *backendState)
{
   *paeState = 0;
   *backendState = 0;
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return;
   SNMP_PDU *response;
   if (SnmpGetObjects(transport, {PaeStateInstance(port), BackendStateInstance(port)}, &response) != SNMP_ERR_SUCCESS)
      return;
   if (response->getNumVariables() >= 2)
   {
      *paeState = response->getVariable(0)->getValueAsInt();
      *backendState = response->getVariable(1)->getValueAsInt();
   }
   delete response;
}

static void AddGeneric8021xPortStateObjects(uint32_t port, std::vector<SNMP_ObjectId> *objects)
{
   objects->push_back(PaeStateInstance(port));
   objects->push_back(BackendStateInstance(port));
}

void NetworkDeviceDriver::get8021xPortStateObjects(NObject *node, DriverData *driverData, uint32_t port, std::vector<SNMP_ObjectId> *objects)
{
   if (auto lister = dynamic_cast<StateObjectLister *>(this))
      lister->list8021xPortStateObjects(node, driverData, port, objects);
   else
      AddGeneric8021xPortStateObjects(port, objects);
}

void StateObjectLister::list8021xPortStateObjects(NObject *, DriverData *, uint32_t port, std::vector<SNMP_ObjectId> *objects)
{
   AddGeneric8021xPortStateObjects(port, objects);
}
