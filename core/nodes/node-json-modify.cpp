// The web API's change of a node: the document read and checked whole
// before any of it is applied, so that a refused one changes nothing.
#include "node-change.h"
#include "node-json-modify-reads.h"

#include "node-polling-flag-names.h"
#include "ovcore-nodes-node.h"
#include "node-change-internal.h"
#include "node-client-view-internal.h"

#include <ovjson.h>
#include <ovrcc.h>

// The optional has three outcomes. An absent member leaves it unset, JSON null sets it to the
// empty string, and a string is copied into it. Another JSON type returns false with the optional
// untouched.
bool ReadJsonTextOrNull(json_t *object, const char *member, std::optional<std::string> *value)
{
   json_t *field = json_object_get(object, member);
   if (field == nullptr)
      return true;
   // json_string_value gives null for a non-string, so types other than string and null must be
   // turned away before the assignment below.
   if (!json_is_string(field) && !json_is_null(field))
      return false;
   *value = json_is_string(field) ? json_string_value(field) : "";
   return true;
}

bool ReadJsonWideTextOrNull(json_t *object, const char *member, size_t maxLength, std::optional<String> *value)
{
   std::optional<std::string> text;
   if (!ReadJsonTextOrNull(object, member, &text))
      return false;
   if (text)
   {
      // Text over the limit is cut, not refused: with a maxLength of 255, a 300-character value
      // keeps its first 255. A maxLength of 0 means no limit.
      String wide(text->c_str());
      *value = (maxLength > 0) ? wide.left(maxLength) : wide;
   }
   return true;
}

// The mask records which bits the request mentions and values records what they become. For bit
// 0x04, true sets it in both words, false sets it in the mask alone, and an absent member leaves
// both as they were.
bool ReadJsonFlag(json_t *object, const char *member, uint32_t bit, uint32_t *values, uint32_t *mask)
{
   json_t *field = json_object_get(object, member);
   if (field == nullptr)
      return true;
   if (!json_is_boolean(field))
      return false;
   *mask |= bit;
   if (json_is_true(field))
      *values |= bit;
   return true;
}

uint32_t NodeChangeSteps::readJsonPolling(const Node &node, json_t *polling, NodeChange *change)
{
   if (!ReadJsonIntegerOrNull(polling, "pollerNode", &change->pollerNode) ||
       !ReadJsonIntegerOrNull(polling, "requiredPollCount", &change->requiredPollCount) ||
       !ReadJsonIntegerOrNull(polling, "expectedCapabilities", &change->expectedCapabilities) ||
       !ReadJsonIntegerOrNull(polling, "useIfXTable", &change->useIfXTable))
      return RCC_INVALID_ARGUMENT;
   json_t *flags = json_object_get(polling, "flags");
   if (flags == nullptr)
      return RCC_SUCCESS;
   if (!json_is_object(flags))
      return RCC_INVALID_ARGUMENT;
   for (const NodePollingFlagName &f : g_nodePollingFlagNames)
   {
      // The loop runs over the known names, so a member of "flags" with another name is passed
      // over without an error.
      if (!ReadJsonFlag(flags, f.name, f.bit, &change->flagValues, &change->flagMask))
         return RCC_INVALID_ARGUMENT;
   }
   return RCC_SUCCESS;
}

// The stored text's placement (or {"orientation": 1} without one) updated
// member by member from the request's.
uint32_t NodeChangeSteps::readJsonChassisPlacement(const Node &node, json_t *placement, NodeChange *change)
{
   json_t *chassis = json_object_get(placement, "chassisPlacement");
   // An explicit null asks for the placement to be cleared and is kept as a present but empty
   // value. An absent member fails both tests and leaves the optional unset.
   if (json_is_null(chassis))
   {
      change->chassisPlacement.emplace();
   }
   else if (chassis != nullptr)
   {
      uint32_t rcc = ValidateChassisPlacementJson(chassis);
      if (rcc != RCC_SUCCESS)
         return rcc;
      json_t *updated = NodeClientView::chassisPlacementToJsonLocked(node);
      if (updated == nullptr)
         updated = json_pack("{s:i}", "orientation", 1);
      // The request's members replace those of the same name and the rest stay. With
      // {"orientation": 1} as the base, a request that omits the orientation still ends up with 1.
      // The merge happens in a separate object, so the node is untouched here.
      json_object_update(updated, chassis);
      change->chassisPlacement = ChassisPlacementToXml(updated);
      json_decref(updated);
   }
   // This is a borrowed pointer into the request document, so the document must outlive the
   // change.
   change->placementRequest = placement;
   change->acceptedPlacement = {node.m_placement.physicalContainer, node.m_placement.rackPosition,   node.m_placement.rackHeight,
                                node.m_placement.rackOrientation,   node.m_placement.rackImageFront, node.m_placement.rackImageRear};
   change->queueContainerBinding = (json_object_get(placement, "containerId") != nullptr);
   return RCC_SUCCESS;
}

// A member that must be an object when present.
static bool ObjectMember(json_t *data, const char *member, json_t **object)
{
   *object = json_object_get(data, member);
   return (*object == nullptr) || json_is_object(*object);
}

uint32_t NodeChangeSteps::readJsonChange(const Node &node, json_t *data, NodeChange *change)
{
   std::optional<String> hostName;
   json_t *name = json_object_get(data, "primaryName");
   // A null name is refused here because the reader below would turn it into an empty string.
   if ((name != nullptr) && !json_is_string(name))
      return RCC_INVALID_ARGUMENT;
   if (!ReadJsonWideTextOrNull(data, "primaryName", 255, &hostName))
      return RCC_INVALID_ARGUMENT;
   // A name equal to the stored one is not recorded, so repeating it in a request does not count
   // as a change of name.
   if (hostName && !hostName->equals(node.m_primaryHostName))
      change->primaryName = hostName;

   json_t *polling, *snmp, *agent, *placement;
   // The four groups are checked for shape before any of them is read. An explicit null is refused
   // too, since it is present but not an object.
   if (!ObjectMember(data, "polling", &polling) || !ObjectMember(data, "snmp", &snmp) || !ObjectMember(data, "agent", &agent) ||
       !ObjectMember(data, "physicalPlacement", &placement))
      return RCC_INVALID_ARGUMENT;
   uint32_t rcc = RCC_SUCCESS;
   if (polling != nullptr)
      rcc = readJsonPolling(node, polling, change);
   if ((rcc == RCC_SUCCESS) && (snmp != nullptr))
      rcc = modifyJsonSnmpConfig(node, snmp, change);
   if ((rcc == RCC_SUCCESS) && (agent != nullptr))
      rcc = modifyJsonAgentConfig(node, agent, change);
   if ((rcc == RCC_SUCCESS) && (placement != nullptr))
      rcc = readJsonChassisPlacement(node, placement, change);
   return rcc;
}

uint32_t Node::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   NodeChange change;
   // The argument is evaluated first, so the change is already filled in, or the error code known,
   // when the apply step starts. The base class gets the document only after that step succeeds.
   uint32_t rcc = NodeChangeSteps::applyCheckedChangeLocked(*this, NodeChangeSteps::readJsonChange(*this, data, &change), &change);
   return (rcc == RCC_SUCCESS) ? DataCollectionTarget::modifyFromJSONInternal(data, session) : rcc;
}

// The caller must hold the node's mutex, as the stored text is read without locking. The result
// can be null, and a non-null one is the caller's to release.
json_t *NodeClientView::chassisPlacementToJsonLocked(const Node &node)
{
   return ChassisPlacementFromXml(node.m_placement.chassisPlacementConfig.c_str());
}

json_t *Node::getChassisPlacement() const
{
   LockGuard guard(m_mutex);
   return NodeClientView::chassisPlacementToJsonLocked(*this);
}
