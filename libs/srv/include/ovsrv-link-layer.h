// What a device driver knows of a device's link-layer neighbours: the
// protocol codes neighbour relations are learned by, the way a driver names
// a port (by ifIndex or by name), and the neighbour record it reports. The
// server resolves each record's remote system and port to its own objects;
// a driver never needs to know them.
#pragma once

#include <ovinetaddr.h>
#include <ovmacaddr.h>

#include <cstddef>
#include <cstdint>
#include <cwchar>

// Also the peer protocol stored on interfaces, so the codes never change.
enum LinkLayerProtocol : int32_t
{
   LL_PROTO_UNKNOWN = 0,
   LL_PROTO_FDB = 1,
   LL_PROTO_CDP = 2,
   LL_PROTO_LLDP = 3,
   LL_PROTO_NDP = 4,
   LL_PROTO_EDP = 5,
   LL_PROTO_STP = 6,
   LL_PROTO_OTHER = 7,
   LL_PROTO_MANUAL = 8
};

#define INTERFACE_ID_NAME_LENGTH 192

// A port named the way the device names it: the type, then the index or the
// name, as version-14 drivers lay it out.
class InterfaceId
{
 public:
   enum Type : uint32_t
   {
      INDEX = 0,
      NAME = 1
   };

   InterfaceId() : type(INDEX), ifIndex(0) {}
   static InterfaceId byIndex(uint32_t ifIndex)
   {
      InterfaceId id;
      id.type = INDEX;
      id.ifIndex = ifIndex;
      return id;
   }
   // Longer names are cut to INTERFACE_ID_NAME_LENGTH characters.
   static InterfaceId byName(const wchar_t *text)
   {
      InterfaceId id;
      id.type = NAME;
      wcsncpy(id.name, text, INTERFACE_ID_NAME_LENGTH);
      id.name[INTERFACE_ID_NAME_LENGTH] = 0;
      return id;
   }

   Type type;
   union
   {
      uint32_t ifIndex;
      wchar_t name[INTERFACE_ID_NAME_LENGTH + 1];
   };
};
// Drivers built apart from the server fill it in this layout.
static_assert(sizeof(InterfaceId::Type) == 4 && offsetof(InterfaceId, ifIndex) == 4 && offsetof(InterfaceId, name) == 4);

#define LL_REMOTE_SYSTEM_NAME_LENGTH 192

// One neighbour of the device as its driver sees it. The server finds the
// remote node by the first of these that is set: a usable unicast IP
// address, a non-zero MAC address, the system name.
struct LinkLayerNeighborReport
{
   LinkLayerNeighborReport() : ifLocal(0), pointToPoint(true), protocol(LL_PROTO_OTHER) { remoteSystemName[0] = 0; }

   uint32_t ifLocal; // local ifIndex
   InterfaceId remoteInterface;
   wchar_t remoteSystemName[LL_REMOTE_SYSTEM_NAME_LENGTH + 1];
   InetAddress remoteIpAddress;
   MacAddress remoteMacAddress;
   bool pointToPoint;
   LinkLayerProtocol protocol;
};
