// What interface placement shares: a list whose extra table walk failed is
// dropped whole, so the server falls back on its own reading; numbers taken
// from interface names.
#pragma once

#include <ovsrvndd.h>
#include <ovstring.h>

// The list when rc is success; otherwise logs "<what> (<SNMP error text>)"
// under the tag at level 5, deletes the list and returns null.
InterfaceList *KeepUnlessWalkFailed(InterfaceList *interfaces, uint32_t rc, const wchar_t *tag, const wchar_t *what);

// The unsigned decimal number a captured name part begins with (0 for none).
uint32_t DecimalNumber(const String &text);
