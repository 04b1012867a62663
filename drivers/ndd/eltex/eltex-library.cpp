// The Eltex driver library's two entry points.
#include "eltex.h"

NDD_EXPORT const int32_t nddAPIVersion = NDD_API_VERSION;

NDD_EXPORT ObjectArray<NetworkDeviceDriver> *nddCreateInstances()
{
   auto drivers = new ObjectArray<NetworkDeviceDriver>(4, 4, Ownership::False);
   drivers->add(new EltexDriver());
   return drivers;
}
