// Finding interfaces, their nodes and access points by hardware (MAC) address.
#include "address-lookups.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-macdb.h"

namespace ClassLookups
{
template <typename T, int objectClass> static std::shared_ptr<T> OwnerOfClass(const std::shared_ptr<NetObj> &owner)
{
   return (owner != nullptr && owner->getObjectClass() == objectClass) ? std::static_pointer_cast<T>(owner) : nullptr;
}

std::shared_ptr<Interface> FindInterfaceByMAC(const MacAddress &mac)
{
   return OwnerOfClass<Interface, OBJECT_INTERFACE>(MacDbFind(mac));
}

std::shared_ptr<Node> FindNodeByMAC(const MacAddress &mac)
{
   std::shared_ptr<Interface> iface = ClassLookups::FindInterfaceByMAC(mac);
   return (iface != nullptr) ? iface->getParentNode() : nullptr;
}

std::shared_ptr<AccessPoint> FindAccessPointByMAC(const MacAddress &mac)
{
   return OwnerOfClass<AccessPoint, OBJECT_ACCESSPOINT>(MacDbFind(mac));
}
} // namespace ClassLookups
