// The Westerstrand driver library's two entry points.
#include "westerstrand.h"

NDD_EXPORT const int32_t nddAPIVersion = NDD_API_VERSION;

NDD_EXPORT ObjectArray<NetworkDeviceDriver> *nddCreateInstances()
{
   auto drivers = new ObjectArray<NetworkDeviceDriver>(4, 4, Ownership::False);
   drivers->add(new WesterstrandDriver());
   return drivers;
}
