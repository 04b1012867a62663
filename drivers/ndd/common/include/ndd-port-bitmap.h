// VLAN member ports from an SNMP port list: the most significant bit of the
// first byte is port 1, its least significant bit port 8.
#pragma once

#include <ovsrv-vlan.h>

#include <cstddef>
#include <cstdint>

enum class BitmapPortForm
{
   NUMBER,  // the bit's port number as the VLAN's port identifier
   LOCATION // the physical location {0, 0, 0, number}
};

// Adds one member port, with flag, for every set bit.
void DecodePortBitmap(const uint8_t *bitmap, size_t length, VlanInfo *vlan, BitmapPortForm form, bool flag);
