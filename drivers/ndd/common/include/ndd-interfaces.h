// The end of a driver's interface placement: a list whose extra table walk
// failed is dropped whole, so the server falls back on its own reading.
#pragma once

#include <ovsrvndd.h>

// The list when rc is success; otherwise logs "<what> (<SNMP error text>)"
// under the tag at level 5, deletes the list and returns null.
InterfaceList *KeepUnlessWalkFailed(InterfaceList *interfaces, uint32_t rc, const wchar_t *tag, const wchar_t *what);
