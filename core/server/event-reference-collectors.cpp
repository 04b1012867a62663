// The users of an event code that live above the events subsystem, handed to it as collectors in
// the order a client lists them: templates, conditions, data collection targets, then (after the
// policy's rules) SNMP trap mappings, the syslog parser and the Windows event parser.
#include "ovcore-classes-condition.h"
#include "ovcore-comm-syslog.h"
#include "ovcore-comm-trap-mappings.h"
#include "ovcore-comm-windows-events.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-events-reference.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-server.h"

namespace
{
void CollectFromOwners(bool (*isOwner)(NetObj *), uint32_t eventCode, ObjectArray<EventReference> *references)
{
   std::unique_ptr<SharedObjectArray<NetObj>> owners = g_idxObjectById.getObjects([isOwner](NetObj *object) { return isOwner(object); });
   for (const std::shared_ptr<NetObj> &owner : *owners)
      static_cast<DataCollectionOwner *>(owner.get())->getEventReferences(eventCode, references);
}

void TemplateReferences(uint32_t eventCode, ObjectArray<EventReference> *references)
{
   CollectFromOwners([](NetObj *object) { return object->getObjectClass() == OBJECT_TEMPLATE; }, eventCode, references);
}

void DataCollectionTargetReferences(uint32_t eventCode, ObjectArray<EventReference> *references)
{
   CollectFromOwners([](NetObj *object) { return object->isDataCollectionTarget(); }, eventCode, references);
}

void ConditionReferences(uint32_t eventCode, ObjectArray<EventReference> *references)
{
   std::unique_ptr<SharedObjectArray<NetObj>> conditions = g_idxConditionById.getObjects();
   for (const std::shared_ptr<NetObj> &object : *conditions)
   {
      auto condition = static_cast<ConditionObject *>(object.get());
      if (condition->isUsingEvent(eventCode))
         references->add(new EventReference(EVENT_REFERENCE_CONDITION, condition->getId(), condition->getGuid(), condition->getName(),
                                            nullptr, 0, uuid(), nullptr));
   }
}
} // namespace

void RegisterEventReferenceCollectors()
{
   RegisterEventReferenceCollector(TemplateReferences, false);
   RegisterEventReferenceCollector(ConditionReferences, false);
   RegisterEventReferenceCollector(DataCollectionTargetReferences, false);
   RegisterEventReferenceCollector(GetTrapMappingEventReferences, true);
   RegisterEventReferenceCollector(GetSyslogParserEventReferences, true);
   RegisterEventReferenceCollector(GetWindowsEventParserEventReferences, true);
}
