// The "object-management" skill: an interface's expected state and an
// object's management status, changed through the core's own operations
// (saved, evented and sent to clients) and audited. Objects and nodes are
// named by identifier or exact name only.
#include "aikit.h"
#include "exact-object-lookup.h"
#include "registration.h"

#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-status.h>
#include <ovcore-security-audit.h>
#include <ovunicode-string.h>

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// Longest interface name, in characters, that a lookup on a node compares; FindInterfaceOnNode
// cuts longer text to this length instead of refusing it.
constexpr size_t INTERFACE_NAME_LENGTH = 63;
const char INTERFACE_NOT_FOUND[] = "Interface not found";
// The position in this table is the numeric state itself: ReadState returns it and
// setExpectedState receives it, so "ignore" is 2. AUDIT_STATE_NAMES is indexed by the same number,
// so both tables must keep one order. The loop bound in ReadState and the mask in
// F_SetInterfaceExpectedState also rely on there being four entries.
const char *const STATE_NAMES[] = {"up", "down", "ignore", "auto"};
const wchar_t *const AUDIT_STATE_NAMES[] = {L"UP", L"DOWN", L"IGNORE", L"AUTO"};

// The interface the model names on the node it names: by identifier when
// that interface lies below the node, else by name or alias there.
std::string FindInterfaceOnNode(json_t *arguments, uint32_t id, const char *text, uint32_t userId, std::shared_ptr<Interface> *iface)
{
   // The caller passes *iface empty: the name lookup runs only while it is still null, and the
   // last line takes a non-null pointer as success.
   std::shared_ptr<NetObj> node;
   std::string refusal = FindExactObject(arguments, "node", OBJECT_NODE, userId, "Node not found", &node);
   if (!refusal.empty())
      return refusal;
   // A node the user may not read is not told apart from a missing one.
   if (!node->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return Refusal("Node not found");
   if (id != 0)
   {
      // An interface that belongs to another node leaves *iface empty, so an identifier that
      // contradicts the named node is not followed.
      std::shared_ptr<NetObj> byId = FindObjectById(id, OBJECT_INTERFACE);
      if ((byId != nullptr) && byId->isParent(node->getId()))
         *iface = std::static_pointer_cast<Interface>(byId);
   }
   // Digits can also be a name. For "12" the identifier 12 is tried first; if no such interface
   // lies below the node, "12" is looked up as a name. A JSON integer comes with a null text and
   // has no such second try.
   if ((*iface == nullptr) && (text != nullptr))
   {
      std::wstring name = UTF8ToWide(text);
      if (name.size() > INTERFACE_NAME_LENGTH)
         name.resize(INTERFACE_NAME_LENGTH);
      // The cast relies on the search above having asked for OBJECT_NODE. A name match wins over
      // an alias match.
      const Node &owner = static_cast<const Node &>(*node);
      *iface = owner.findInterfaceByName(name.c_str());
      if (*iface == nullptr)
         *iface = owner.findInterfaceByAlias(name.c_str());
   }
   return (*iface != nullptr) ? std::string() : Refusal("Interface not found on given node");
}

// Turns the "interface" argument into an object, with id 0 standing for "no identifier given".
// Rights on the interface itself are not checked here, so the caller must do that before using or
// describing the result.
std::string FindInterface(json_t *arguments, uint32_t userId, std::shared_ptr<Interface> *iface)
{
   json_t *value = json_object_get(arguments, "interface");
   uint32_t id = 0;
   const char *text = nullptr;
   if (json_is_integer(value))
   {
      id = static_cast<uint32_t>(json_integer_value(value));
   }
   else if (json_is_string(value) && (*json_string_value(value) != 0))
   {
      text = json_string_value(value);
      char *end;
      // Base 0 accepts prefixed numbers, so "0x1F" gives 31 and "010" gives 8. The whole text must
      // be consumed to count as an identifier: "eth0" stops at its first letter and "12a" at the
      // "a", and both give id 0 and remain names.
      unsigned long number = strtoul(text, &end, 0);
      id = (*end == 0) ? static_cast<uint32_t>(number) : 0;
   }
   else
   {
      return Refusal("Interface name or ID must be provided");
   }
   // With a node given, its answer is final: a failure there does not fall back to a search by
   // identifier alone.
   if (json_object_get(arguments, "node") != nullptr)
      return FindInterfaceOnNode(arguments, id, text, userId, iface);
   if (id == 0)
      return Refusal("Interface names are not unique across nodes - provide node or use interface object ID");
   *iface = std::static_pointer_cast<Interface>(FindObjectById(id, OBJECT_INTERFACE));
   return (*iface != nullptr) ? std::string() : Refusal(INTERFACE_NOT_FOUND);
}

// Gives the index into STATE_NAMES, ignoring case, or -1 when the text matches none. A missing
// "state" reads as an empty string and so also ends as -1.
int ReadState(json_t *arguments)
{
   const char *text = GetJsonStringArgument(arguments, "state", "");
   for (int state = 0; state < 4; state++)
      if (strcasecmp(text, STATE_NAMES[state]) == 0)
         return state;
   return -1;
}

// Every check comes before the one change, so a refusal leaves the interface untouched and writes
// no audit record.
std::string F_SetInterfaceExpectedState(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Interface> iface;
   std::string refusal = FindInterface(arguments, userId, &iface);
   if (!refusal.empty())
      return refusal;
   // Read access is tested before modify access so that a user who may not see the interface gets
   // the same answer as for one that does not exist. "Access denied" is told only to those who can
   // read it.
   if (!iface->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return Refusal(INTERFACE_NOT_FOUND);
   if (!iface->checkAccessRights(userId, OBJECT_ACCESS_MODIFY))
      return Refusal(AI_ACCESS_DENIED);
   int state = ReadState(arguments);
   if (state < 0)
      return Refusal("Invalid state - expected one of: up, down, ignore, auto");
   // The old state is taken before the change because the audit record and the answer both name
   // it. The mask keeps the value within 0 to 3, the range of the name tables.
   int previous = iface->getExpectedState() & 3;
   if (previous == state)
      return Refusal(std::string("Expected state of interface is already ") + STATE_NAMES[state]);
   iface->setExpectedState(state);
   WriteAuditLogWithValues(L"OBJECTS", true, userId, nullptr, 0, iface->getId(), AUDIT_STATE_NAMES[previous], AUDIT_STATE_NAMES[state], 'T',
                           L"AI assistant changed expected state of interface %ls [%u] on node %ls", iface->getName(), iface->getId(),
                           iface->getParentNodeName().cstr());
   char answer[256];
   snprintf(answer, sizeof(answer),
            "Expected state of interface [%u] changed from %s to %s; interface status will be recalculated on next status poll",
            iface->getId(), STATE_NAMES[previous], STATE_NAMES[state]);
   return answer;
}

bool IsTemplateClass(int objectClass)
{
   return (objectClass == OBJECT_TEMPLATE) || (objectClass == OBJECT_TEMPLATEGROUP) || (objectClass == OBJECT_TEMPLATEROOT);
}

// Shared body of the two management functions, with manage giving the direction. As with
// interfaces, all refusals precede the change, and an unreadable object is answered as not found.
std::string ChangeManagementStatus(json_t *arguments, uint32_t userId, bool manage)
{
   std::shared_ptr<NetObj> object;
   std::string refusal = FindExactObject(arguments, "object", -1, userId, AI_OBJECT_NOT_FOUND, &object);
   if (!refusal.empty())
      return refusal;
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return Refusal(AI_OBJECT_NOT_FOUND);
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_MODIFY))
      return Refusal(AI_ACCESS_DENIED);
   if (IsTemplateClass(object->getObjectClass()))
      return Refusal("Management status is not applicable to templates");
   // Only STATUS_UNMANAGED counts as unmanaged; any other status, critical or unknown alike,
   // counts as managed. Asking for the state the object already has is refused, so neither a
   // change nor an audit record results.
   bool unmanaged = (object->getStatus() == STATUS_UNMANAGED);
   if (manage && !unmanaged)
      return Refusal("Object is already managed");
   if (!manage && unmanaged)
      return Refusal("Object is already unmanaged");
   // The object has the last word on the change, and it is asked only once the request is known to
   // be a real transition.
   if (!object->isManagementStatusChangeAllowed(manage))
      return Refusal("Management status change is not allowed for this object (decommissioned nodes cannot be set to managed)");
   object->setMgmtStatus(manage);
   const wchar_t *stateName = manage ? L"managed" : L"unmanaged";
   WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, object->getId(), L"AI assistant set object %ls [%u] to %ls state", object->getName(),
                 object->getId(), stateName);
   return manage ? "Object and its child objects set to managed state" : "Object and its child objects set to unmanaged state";
}

std::string F_ManageObject(json_t *arguments, uint32_t userId)
{
   return ChangeManagementStatus(arguments, userId, true);
}

std::string F_UnmanageObject(json_t *arguments, uint32_t userId)
{
   return ChangeManagementStatus(arguments, userId, false);
}
} // namespace

// Describes the skill's functions to the model and binds each to its handler. The parameter names
// must match the keys the handlers read ("interface", "node", "state", "object"), and the states
// listed in the text must match STATE_NAMES, since ReadState accepts nothing else.
std::vector<AssistantFunction> ObjectManagementFunctions()
{
   AssistantFunctionParameter object("object", "name or ID of an object (mandatory)");
   return {
       SkillFunction("set-interface-expected-state",
                     "Set expected state of a network interface. Interface status is calculated by comparing actual operational state with "
                     "expected state: up - interface is expected to be up, down state is critical; down - interface is expected to be "
                     "down, up state is critical; ignore - interface state does not affect interface or node status; auto - expected state "
                     "will be set from actual state on next status poll.",
                     {{"interface", "interface object ID, or interface name or alias when node is also provided (mandatory)"},
                      {"node", "name or ID of the node the interface belongs to (mandatory when interface is given by name)"},
                      {"state", "new expected state: up, down, ignore, or auto (mandatory)"}},
                     F_SetInterfaceExpectedState),
       SkillFunction("manage-object",
                     "Set object (node, interface, container, etc.) to managed state. Management status change also applies to all child "
                     "objects. Status polling and data collection resume for managed objects. Decommissioned nodes cannot be set to "
                     "managed state.",
                     {object}, F_ManageObject),
       SkillFunction("unmanage-object",
                     "Set object (node, interface, container, etc.) to unmanaged state. Management status change also applies to all child "
                     "objects. Unmanaged objects are not polled, do not collect data, and do not generate events or alarms until set back "
                     "to managed state.",
                     {object}, F_UnmanageObject)};
}
