// The property groups of an object: each a part of the object's JSON form
// that a client reads on its own and changes with a patch under the group's
// name, for the classes the group belongs to.
#include "object-properties.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-business-powerdomain.h>
#include <ovcore-business-rack.h>
#include <ovcore-business-room.h>
#include <ovcore-classes-coolingzone.h>
#include <ovcore-classes-facility.h>
#include <ovcore-nodes-node.h>

namespace
{
// Objects of any class.
constexpr int ANY_CLASS = -1;

// Describes one group so that ReadGroup and PatchGroup can serve them all; a new group needs a
// constant of this type and its handlers. The class fields guard the casts in the read functions,
// so they must name only classes that the cast is valid for.
struct PropertyGroup
{
   // The route's last segment, as reasons name the group.
   const wchar_t *segment;
   // The member of the object's JSON form that the patch goes under.
   const char *member;
   // ANY_CLASS here makes the group fit each object, whatever otherClass holds.
   int objectClass;
   // A second class the group belongs to, ANY_CLASS for none.
   int otherClass;
   // A format that receives the object's name and then its identifier, as AuditObjectChange passes
   // them; the placeholders must keep that order and those types.
   const wchar_t *auditText;
   // The group's form for the read; withCredentials only for who may see
   // them. Null for a group without a read.
   json_t *(*read)(NetObj &object, bool withCredentials);
};

// The read function casts without a check of its own. It relies on ReadGroup having called
// AppliesTo first, and the same holds for the other groups with a read.
const PropertyGroup FACILITY = {L"facility", "facility", OBJECT_FACILITY, ANY_CLASS, L"Modified facility configuration of object %ls [%u]",
                                [](NetObj &o, bool) { return static_cast<Facility &>(o).facilityConfigToJson(); }};
const PropertyGroup POWER_DOMAIN = {L"power-domain", "powerDomain", OBJECT_POWERDOMAIN, ANY_CLASS,
                                    L"Modified power domain configuration of object %ls [%u]",
                                    [](NetObj &o, bool) { return static_cast<PowerDomain &>(o).powerDomainConfigToJson(); }};
const PropertyGroup COOLING_ZONE = {L"cooling-zone", "coolingZone", OBJECT_COOLINGZONE, ANY_CLASS,
                                    L"Modified cooling zone configuration of object %ls [%u]",
                                    [](NetObj &o, bool) { return static_cast<CoolingZone &>(o).coolingZoneConfigToJson(); }};
const PropertyGroup ROOM = {L"room", "room", OBJECT_ROOM, ANY_CLASS, L"Modified room configuration of object %ls [%u]",
                            [](NetObj &o, bool) { return static_cast<Room &>(o).roomConfigToJson(); }};
// This is the placement of a rack, so the class is the rack's; a room object is refused here and
// has the group above.
const PropertyGroup ROOM_PLACEMENT = {L"room-placement", "roomPlacement", OBJECT_RACK, ANY_CLASS, L"Modified room placement of object %ls [%u]",
                                      [](NetObj &o, bool) { return static_cast<Rack &>(o).roomPlacementToJson(); }};
const PropertyGroup POLLING = {L"polling", "polling", OBJECT_NODE, ANY_CLASS, L"Modified polling configuration of object %ls [%u]",
                               [](NetObj &o, bool) { return static_cast<Node &>(o).pollingConfigToJson(); }};
// SNMP and agent are the two groups whose read uses withCredentials; the others ignore the
// argument.
const PropertyGroup SNMP = {L"snmp", "snmp", OBJECT_NODE, ANY_CLASS, L"Modified SNMP configuration of object %ls [%u]",
                            [](NetObj &o, bool withCredentials) { return static_cast<Node &>(o).snmpConfigToJson(withCredentials); }};
const PropertyGroup AGENT = {L"agent", "agent", OBJECT_NODE, ANY_CLASS, L"Modified agent configuration of object %ls [%u]",
                             [](NetObj &o, bool withCredentials) { return static_cast<Node &>(o).agentConfigToJson(withCredentials); }};
// With no read function, this group may only be given to PatchGroup, as ReadGroup calls the
// pointer without testing it. A read handler for it needs a function here first.
const PropertyGroup LOCATION = {L"location", "location", ANY_CLASS, ANY_CLASS, L"Modified location of object %ls [%u]", nullptr};
// The one group with a second class: nodes and chassis both pass, other classes are answered 400.
const PropertyGroup PHYSICAL_PLACEMENT = {L"physicalPlacement", "physicalPlacement", OBJECT_NODE, OBJECT_CHASSIS,
                                          L"Modified physical placement of object %ls [%u]", nullptr};
const PropertyGroup STATUS_CALCULATION = {L"status-calculation", "statusCalculation", ANY_CLASS, ANY_CLASS,
                                          L"Modified status calculation of object %ls [%u]", nullptr};

// ANY_CLASS is a wildcard only in the first field; in otherClass it is just a value to compare
// with. For the facility group only OBJECT_FACILITY matches, while for location the first test
// already succeeds.
bool AppliesTo(const PropertyGroup &group, const NetObj &object)
{
   int objectClass = object.getObjectClass();
   return (group.objectClass == ANY_CLASS) || (objectClass == group.objectClass) || (objectClass == group.otherClass);
}

// The object exists and the user has the needed right, but the group is wrong for it, hence 400
// with a reason rather than 404. Asking for the facility group of a node ends here.
int AnswerNotApplicable(Context *context, const PropertyGroup &group, const NetObj &object)
{
   return AnswerFormattedReason(context, 400, L"Property group %ls does not apply to object class %ls", group.segment,
                                object.getObjectClassNameW());
}

// A read names no object with identifier 0: 404, unlike the other lookups.
int ReadGroup(Context *context, const PropertyGroup &group)
{
   uint32_t objectId = context->getPlaceholderValueAsUInt32(L"object-id", 0);
   // Must come before the lookup, since GetObjectById would turn identifier 0 into 400.
   if (objectId == 0)
      return 404;
   int status;
   std::shared_ptr<NetObj> object = GetObjectById(context, objectId, OBJECT_ACCESS_READ, OBJECT_ACCESS_READ, &status);
   if (object == nullptr)
      return status;
   // Has to precede the call of read below, whose cast to the concrete class is valid only for a
   // matching object.
   if (!AppliesTo(group, *object))
      return AnswerNotApplicable(context, group, *object);
   // Read access is enough to get the group; whether credentials are part of it is decided
   // separately from the user's full rights on this object.
   bool withCredentials = MayReadCredentials(object->getUserRights(context->getUserId()));
   return AnswerWithDocument(context, group.read(*object, withCredentials), 200);
}

// ApplyJsonPatch knows nothing of groups and classes, so the class check has to be made here,
// before anything is changed.
int PatchGroup(Context *context, const PropertyGroup &group)
{
   int status;
   // The same right is passed twice because there is no alternative to modify access. Asking for
   // modify also makes GetObjectById audit a refusal.
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_MODIFY, &status);
   if (object == nullptr)
      return status;
   if (!AppliesTo(group, *object))
      return AnswerNotApplicable(context, group, *object);
   // The client sends the bare group content; the member name is wrapped around it later. For the
   // SNMP group a body {"a": 1} is applied to the object as {"snmp": {"a": 1}}.
   return ApplyJsonPatch(context, object, group.member, group.auditText);
}
} // namespace

// The handlers only bind a route to its group. Both handlers of a pair must use the same constant,
// or a client would read one group and change another.
int H_ObjectFacilityGet(Context *context) { return ReadGroup(context, FACILITY); }
int H_ObjectFacilityUpdate(Context *context) { return PatchGroup(context, FACILITY); }
int H_ObjectPowerDomainGet(Context *context) { return ReadGroup(context, POWER_DOMAIN); }
int H_ObjectPowerDomainUpdate(Context *context) { return PatchGroup(context, POWER_DOMAIN); }
int H_ObjectCoolingZoneGet(Context *context) { return ReadGroup(context, COOLING_ZONE); }
int H_ObjectCoolingZoneUpdate(Context *context) { return PatchGroup(context, COOLING_ZONE); }
int H_ObjectRoomGet(Context *context) { return ReadGroup(context, ROOM); }
int H_ObjectRoomUpdate(Context *context) { return PatchGroup(context, ROOM); }
int H_ObjectRoomPlacementGet(Context *context) { return ReadGroup(context, ROOM_PLACEMENT); }
int H_ObjectRoomPlacementUpdate(Context *context) { return PatchGroup(context, ROOM_PLACEMENT); }
int H_ObjectPollingGet(Context *context) { return ReadGroup(context, POLLING); }
int H_ObjectPollingUpdate(Context *context) { return PatchGroup(context, POLLING); }
int H_ObjectSnmpGet(Context *context) { return ReadGroup(context, SNMP); }
int H_ObjectSnmpUpdate(Context *context) { return PatchGroup(context, SNMP); }
int H_ObjectAgentGet(Context *context) { return ReadGroup(context, AGENT); }
int H_ObjectAgentUpdate(Context *context) { return PatchGroup(context, AGENT); }
// From here on the groups have a null read function and therefore a patch handler only.
int H_ObjectLocationUpdate(Context *context) { return PatchGroup(context, LOCATION); }
int H_ObjectPhysicalPlacementUpdate(Context *context) { return PatchGroup(context, PHYSICAL_PLACEMENT); }
int H_ObjectStatusCalculationUpdate(Context *context) { return PatchGroup(context, STATUS_CALCULATION); }
