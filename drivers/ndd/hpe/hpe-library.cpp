// The HPE driver library's two entry points.
#include "hpe.h"

NDD_EXPORT const int32_t nddAPIVersion = NDD_API_VERSION;

NDD_EXPORT ObjectArray<NetworkDeviceDriver> *nddCreateInstances()
{
   auto drivers = new ObjectArray<NetworkDeviceDriver>(4, 4, Ownership::False);
   drivers->add(new ArubaCXDriver());
   drivers->add(new ArubaSwitchDriver());
   drivers->add(new H3CDriver());
   drivers->add(new HPSwitchDriver());
   drivers->add(new ILODriver());
   drivers->add(new ProCurveDriver());
   return drivers;
}
