// Hands the object model the lookups by address that the zones, interfaces,
// subnets, clusters and access points answer (ovcore-objects-address-lookups.h).
//
// Thread-safety: on the start-up thread, before any object exists.
#pragma once

void InstallClassAddressLookups();
