// The search of known hardware addresses by a pattern of their leading
// bytes, with where each one is connected, and the vendor names of a list
// of addresses for a client.
//
// Thread-safety: any thread; results hold strong references.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovmacaddr.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class OVCPMessage;

// One known address: its owner (an interface or an access point) and the
// connection point where it is seen, if any.
struct MacAddressInfo
{
   MacAddress address;
   std::shared_ptr<NetObj> owner;
   std::shared_ptr<NetObj> connectionPoint;
   int connectionType;

   // Eight fields from baseId: the address, the connection type (int16),
   // the connection point's node, the connection point, its ifIndex, the
   // owner's node (or the access point), the owner interface (0 for an
   // access point) and the owner's address.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
};

// The known addresses whose first length bytes are the pattern's, at most
// limit of them (no limit when limit is not above 0).
void FindMacAddresses(const uint8_t *pattern, size_t length, std::vector<MacAddressInfo> *results, int limit);

// CMD_FIND_VENDOR_BY_MAC: for the i-th address of the request (fields
// 0x10000000 up, count in VID_NUM_ELEMENTS) the matched prefix at
// 0x10000000 + 2i (empty for an address not of 6 bytes) and, when one is
// known, the vendor name at 0x10000000 + 2i + 1.
void FindVendorsByMacList(const OVCPMessage &request, OVCPMessage *response);
