// Names of link-layer neighbour protocols, spanning tree and 802.1x port
// states, and the vendor of a MAC address.
#pragma once

#include <ovmacaddr.h>
#include <ovsrv-link-layer.h>
#include <ovstring.h>

// "UNKNOWN" outside the known codes.
const wchar_t *GetLinkLayerProtocolName(LinkLayerProtocol protocol);
const wchar_t *STPPortStateToText(int16_t state);
// The 802.1x PAE and backend authentication states.
const wchar_t *PaeStateToText(int16_t state);
const wchar_t *BackendStateToText(int16_t state);
// The vendor that owns the address's block, the 36-bit block first, then
// the 28- and 24-bit ones; null when it is not known or the address is not
// of 6 bytes. The text belongs to the vendor database and lives as long as
// the process (LoadOUIDatabase, oui-database.cpp).
const wchar_t *FindVendorByMac(const MacAddress &mac);
