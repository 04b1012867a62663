// The Cisco driver library's two entry points.
#include "cisco.h"

NDD_EXPORT const int32_t nddAPIVersion = NDD_API_VERSION;

NDD_EXPORT ObjectArray<NetworkDeviceDriver> *nddCreateInstances()
{
   auto drivers = new ObjectArray<NetworkDeviceDriver>(4, 4, Ownership::False);
   drivers->add(new CatalystDriver());
   drivers->add(new Cat2900Driver());
   drivers->add(new CiscoEswDriver());
   drivers->add(new CiscoFirepowerDriver());
   drivers->add(new CiscoNexusDriver());
   drivers->add(new CiscoSbDriver());
   drivers->add(new CiscoWirelessControllerDriver());
   drivers->add(new CiscoC9800Driver());
   drivers->add(new GenericCiscoDriver());
   return drivers;
}
