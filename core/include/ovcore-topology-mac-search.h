// What the search of known hardware addresses finds: who owns each one and
// where it is connected; and the vendor names of a list of addresses for a
// client, from the vendor database (oui-database.cpp). The search walks
// nodes and access points (ovcore-nodes-mac-search.h).
//
// Thread-safety: any thread; results hold strong references.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovmacaddr.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Interface;
class OVCPMessage;
typedef struct json_t json_t;

// One known address: its owner in the MAC address database (an interface
// or an access point) and the connection point where it is seen; either
// may be none, not both.
struct MacAddressInfo
{
   MacAddress address;
   std::shared_ptr<NetObj> owner;
   std::shared_ptr<Interface> connectionPoint;
   int connectionType;

   // Eight fields from baseId: the address, the connection type (int16),
   // the connection point's node, the connection point, its ifIndex, the
   // owner's node (or the access point), the owner interface (0 for an
   // access point) and the owner's address; the owner's three are left out
   // for an owner of another class.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   // Sets the members in the JSON object: the address and the connection
   // type's name, the connection point's node, interface and ifIndex (0s
   // without one), and the owner's node, interface and address; with
   // includeObjectData the objects the user may read, as objectToJson
   // renders them.
   void fillJson(json_t *json, uint32_t userId, bool includeObjectData, std::function<json_t *(const NetObj &)> objectToJson) const;
};

// CMD_FIND_VENDOR_BY_MAC: for the i-th address of the request (fields
// 0x10000000 up, count in VID_NUM_ELEMENTS) the matched prefix at
// 0x10000000 + 2i (the first 5 bytes, low nibble cleared, when nothing
// matched; empty for an address not of 6 bytes) and, when one is known,
// the vendor name at 0x10000000 + 2i + 1.
void FindVendorsByMacList(const OVCPMessage &request, OVCPMessage *response);
