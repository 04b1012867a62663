// One place that posts an event code, as the event template's list of
// users shows it: the user (a data collection item or an agent policy) and
// the object that owns it; an SNMP trap mapping has no owner.
//
// The users above the events subsystem (objects, receivers) register their
// collectors during start-up, before GetEventReferences is called.
#pragma once

#include <ovarray.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>

class OVCPMessage;

#define EVENT_REFERENCE_AGENT_POLICY 0
#define EVENT_REFERENCE_DCI 1
#define EVENT_REFERENCE_EPP_RULE 2
#define EVENT_REFERENCE_SNMP_TRAP 3
#define EVENT_REFERENCE_CONDITION 4

class EventReference
{
 public:
   EventReference(int type, uint32_t id, const uuid &guid, const wchar_t *name, const wchar_t *description, uint32_t ownerId,
                  const uuid &ownerGuid, const wchar_t *ownerName)
       : type(type), id(id), guid(guid), name(name), description(description), ownerId(ownerId), ownerGuid(ownerGuid), ownerName(ownerName)
   {
   }

   // Eight consecutive fields from baseId: kind, id, GUID, name, owner id,
   // owner GUID, owner name, description.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;

   int type;
   uint32_t id;
   uuid guid;
   String name;
   String description;
   uint32_t ownerId;
   uuid ownerGuid;
   String ownerName;
};

// Appends the references of one kind of user of the code.
typedef void (*EventReferenceCollector)(uint32_t eventCode, ObjectArray<EventReference> *references);
// Collectors run in the order they were registered: those of the objects
// before the event processing policy's rules, the receivers' after them.
void RegisterEventReferenceCollector(EventReferenceCollector collector, bool afterPolicy);
// Every place that uses the code; the list is the caller's.
ObjectArray<EventReference> *GetEventReferences(uint32_t eventCode);
