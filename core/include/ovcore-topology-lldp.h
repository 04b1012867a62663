// The text identity of an LLDP chassis, the same for a device whether its
// own MIB or a neighbour's remote table reports it: "<subtype>@" followed
// by the identifier, as text for the textual subtypes (chassis component,
// interface alias, interface name, locally assigned) and as hexadecimal
// bytes for the others.
#pragma once

#include <ovstring.h>

#include <cstddef>
#include <cstdint>

String BuildLLDPId(int subtype, const uint8_t *id, size_t length);
