// The housekeeper's periodic work on templates: an update of every
// template's targets, which brings back in step the copies of items that a
// target changed or lost since the template was last applied, and a check
// of every template's agent policies.
#include "ovcore-classes-template.h"
#include "ovcore-classes-housekeeping.h"
#include "ovcore-objects-indexes.h"

static void ForEachTemplate(const std::function<void(Template &)> &action)
{
   std::unique_ptr<SharedObjectArray<NetObj>> templates =
       g_idxObjectById.getObjects([](NetObj *object) { return object->getObjectClass() == OBJECT_TEMPLATE; });
   for (const std::shared_ptr<NetObj> &object : *templates)
      action(static_cast<Template &>(*object));
}

void QueueTemplateUpdates()
{
   ForEachTemplate([](Template &object) { object.queueUpdate(); });
}

void InitiateTemplatePolicyValidation()
{
   ForEachTemplate([](Template &object) { object.initiatePolicyValidation(); });
}
