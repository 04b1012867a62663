#include "ndd-generic.h"

#include <ovsrvndd.h>

bool NetworkDeviceDriver::is8021xSupported(DeviceContext *context, NObject *node, DriverData *driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) && CheckSNMPIntegerValue(transport, L".1.0.8802.1.1.1.1.1.1.0", 1);
}

void NetworkDeviceDriver::get8021xPortState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t port, int *paeState,
                                            int *backendState)
{
   *paeState = 0;
   *backendState = 0;
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return;
   uint32_t oid[] = {1, 0, 8802, 1, 1, 1, 1, 2, 1, 1, 1, port};
   SnmpGetEx(transport, nullptr, oid, OidLength(oid), paeState, sizeof(int), 0);
   oid[10] = 2;
   SnmpGetEx(transport, nullptr, oid, OidLength(oid), backendState, sizeof(int), 0);
}
