// Texts of OSPF-MIB codes, as tables and consoles show them.
#pragma once

#include <cstdint>

// "DOWN", "ATTEMPT", "INIT", "2WAY", "EXCHSTART", "EXCHANGE", "LOADING",
// "FULL" for 1 to 8 (ospfNbrState), else "UNKNOWN". Static text.
const wchar_t *OSPFNeighborStateToText(int32_t state);
