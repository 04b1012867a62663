// The housekeeper's periodic update of every template's targets, which
// brings back in step the copies of items that a target changed or lost
// since the template was last applied.
#include "ovcore-classes-template.h"
#include "ovcore-object-indexes.h"
#include "ovcore-objects-housekeeping.h"

void QueueTemplateUpdates()
{
   std::unique_ptr<SharedObjectArray<NetObj>> templates =
       g_idxObjectById.getObjects([](NetObj *object) { return object->getObjectClass() == OBJECT_TEMPLATE; });
   for (const std::shared_ptr<NetObj> &object : *templates)
      static_cast<Template &>(*object).queueUpdate();
}
