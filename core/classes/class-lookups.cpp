// Finding mobile devices by device ID and interfaces by description.
#include "ovcore-classes-lookups.h"

#include "ovcore-classes-interface.h"
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-objects-indexes.h"

// Finds one object by testing the entries of an index with a predicate, skipping deleted ones, and
// gives nullptr for a null argument.
std::shared_ptr<MobileDevice> FindMobileDeviceByDeviceID(const wchar_t *deviceId)
{
   if (deviceId == nullptr || *deviceId == 0)
      return nullptr;
   return std::static_pointer_cast<MobileDevice>(g_idxMobileDeviceById.find(
       [deviceId](NetObj *object) { return !object->isDeleted() && static_cast<MobileDevice *>(object)->getDeviceId().equals(deviceId); }));
}

std::shared_ptr<Interface> FindInterfaceByDescription(const wchar_t *description, bool)
{
   if (description == nullptr)
      return nullptr;
   return std::static_pointer_cast<Interface>(g_idxObjectById.find(
       [description](NetObj *object)
       {
          // The class test must stay before the cast, because g_idxObjectById holds other classes
          // too; the mobile device search casts untested and relies on what its own index holds.
          return !object->isDeleted() && object->getObjectClass() == OBJECT_INTERFACE &&
                 static_cast<Interface *>(object)->getDescription().equals(description);
       }));
}
