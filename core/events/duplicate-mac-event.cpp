// SYS_DUPLICATE_MAC_ADDRESS for the MAC address database, which lies below
// the event layer and so reports through the hook installed here.
#include "ovcore-events-builder.h"
#include "ovcore-events-duplicate-mac.h"
#include "ovcore-topology-macdb.h"

static void PostDuplicateMacEvent(uint32_t nodeId, const MacAddress &address, const wchar_t *interfaces)
{
   EventBuilder(SYS_DUPLICATE_MAC_ADDRESS, nodeId).param(L"macAddress", address).param(L"listOfInterfaces", interfaces).post();
}

void InstallDuplicateMacEventReporter()
{
   SetMacDbDuplicateReporter(PostDuplicateMacEvent);
}
