// Finding interfaces, their nodes and access points by hardware (MAC) address.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-topology-macdb.h"

// Resolves a MAC address through MacDbFind, whose result may be null or an object of another class
// than the one wanted. OwnerOfClass turns both cases into null; its class test must come before
// the cast, as static_pointer_cast checks nothing at run time.
template <typename T, int objectClass> static std::shared_ptr<T> OwnerOfClass(const std::shared_ptr<NetObj> &owner)
{
   return (owner != nullptr && owner->getObjectClass() == objectClass) ? std::static_pointer_cast<T>(owner) : nullptr;
}

std::shared_ptr<Interface> FindInterfaceByMAC(const MacAddress &mac)
{
   return OwnerOfClass<Interface, OBJECT_INTERFACE>(MacDbFind(mac));
}

std::shared_ptr<Interface> FindInterfaceByMAC(const uint8_t *mac)
{
   return FindInterfaceByMAC(MacAddress(mac, 6));
}

std::shared_ptr<Node> FindNodeByMAC(const MacAddress &mac)
{
   // Going through the interface means that an address owned by an access point gives null here.
   std::shared_ptr<Interface> iface = FindInterfaceByMAC(mac);
   return (iface != nullptr) ? iface->getParentNode() : nullptr;
}

std::shared_ptr<Node> FindNodeByMAC(const uint8_t *mac)
{
   return FindNodeByMAC(MacAddress(mac, 6));
}

std::shared_ptr<AccessPoint> FindAccessPointByMAC(const MacAddress &mac)
{
   return OwnerOfClass<AccessPoint, OBJECT_ACCESSPOINT>(MacDbFind(mac));
}
