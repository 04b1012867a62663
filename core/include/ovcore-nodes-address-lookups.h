// Hands the object model the lookups by address that reach nodes and the
// address index moves (ovcore-objects-address-lookups.h).
//
// Thread-safety: on the start-up thread, before any object exists.
#pragma once

void InstallNodeAddressLookups();
