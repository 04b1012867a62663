// The Avaya driver library's two entry points.
#include "avaya.h"

NDD_EXPORT const int32_t nddAPIVersion = NDD_API_VERSION;

NDD_EXPORT ObjectArray<NetworkDeviceDriver> *nddCreateInstances()
{
   auto drivers = new ObjectArray<NetworkDeviceDriver>(4, 4, Ownership::False);
   drivers->add(new BayStackDriver());
   drivers->add(new NtwsDriver());
   drivers->add(new PassportDriver());
   return drivers;
}
