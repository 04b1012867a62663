// SYS_DUPLICATE_MAC_ADDRESS for the MAC address database, which the
// composition root connects to this reporter.
#include "ovcore-events-builder.h"
#include "ovcore-events-duplicate-mac.h"

void PostDuplicateMacEvent(uint32_t nodeId, const MacAddress &address, const wchar_t *interfaces)
{
   EventBuilder(SYS_DUPLICATE_MAC_ADDRESS, nodeId).param(L"macAddress", address).param(L"listOfInterfaces", interfaces).post();
}
