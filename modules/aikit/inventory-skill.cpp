// The "inventory" skill: what the server knows of a node's hardware, its
// interfaces and its installed software, read as the core gives it.
#include "aikit.h"
#include "registration.h"

#include <ovcore-ai-functions.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovunicode-string.h>

#include <memory>
#include <string>

namespace
{
// The node "object" names when the user may read it.
std::string FindReadableNode(json_t *arguments, uint32_t userId, std::shared_ptr<Node> *node)
{
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "object", OBJECT_NODE);
   // The class is tested here although the lookup is given it too, because the pointer cast below
   // does no check of its own and would be undefined behaviour on another kind of object.
   if ((object == nullptr) || (object->getObjectClass() != OBJECT_NODE))
      return Refusal("Node not found");
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return Refusal(AI_ACCESS_DENIED);
   *node = std::static_pointer_cast<Node>(object);
   // The output is set only when all checks have passed. The callers rely on this: they test the
   // node for null and return the text as the refusal.
   return std::string();
}

std::string F_GetNodeHardwareComponents(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Node> node;
   std::string refusal = FindReadableNode(arguments, userId, &node);
   if (node == nullptr)
      return refusal;
   // Null from the core means that nothing is known of the hardware, and this is reported as a
   // refusal so that the model does not read it as a node without components.
   json_t *components = node->getHardwareComponentsAsJSON();
   return (components != nullptr) ? JsonResult(components) : Refusal("No hardware component information available for this node");
}

std::string F_GetNodeInterfaces(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Node> node;
   std::string refusal = FindReadableNode(arguments, userId, &node);
   if (node == nullptr)
      return refusal;
   // The array of children is owned here and freed on return. A node without interfaces gives an
   // empty list, not a refusal as in the hardware and software functions.
   std::unique_ptr<SharedObjectArray<NetObj>> interfaces(node->getChildren(OBJECT_INTERFACE));
   json_t *list = json_array();
   for (int i = 0; i < interfaces->size(); i++)
      json_array_append_new(list, interfaces->get(i)->toJson(2));
   return JsonResult(list);
}

std::string F_GetNodeSoftwarePackages(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<Node> node;
   std::string refusal = FindReadableNode(arguments, userId, &node);
   if (node == nullptr)
      return refusal;
   // The converted text is kept in a variable because the next call takes a pointer into it. An
   // empty or absent filter is passed on as null, so "no filter" has one form only.
   std::wstring filter = UTF8ToWide(GetJsonStringArgument(arguments, "filter", ""));
   json_t *packages = node->getSoftwarePackagesAsJSON(filter.empty() ? nullptr : filter.c_str());
   return (packages != nullptr) ? JsonResult(packages) : Refusal("No software package information available for this node");
}
} // namespace

// Ties each function name the model sees to its handler. The parameter names are a contract with
// the handlers: "filter" is read by the software function alone, and a renamed parameter would no
// longer reach the code that reads it.
std::vector<AssistantFunction> InventoryFunctions()
{
   // Shared by the three functions; the name must stay the one that FindReadableNode looks up.
   AssistantFunctionParameter node("object", "name or ID of a node");
   return {SkillFunction("get-node-hardware-components",
                         "Get list of hardware components for given node (servers, workstations, network devices, etc.). Returns "
                         "information about physical components like CPUs, memory modules, storage devices, power supplies, fans, etc.",
                         {node}, F_GetNodeHardwareComponents),
           SkillFunction("get-node-interfaces", "Get list of network interfaces for given node", {node}, F_GetNodeInterfaces),
           SkillFunction("get-node-software-packages",
                         "Get list of software packages for given node (servers, workstations, network devices, etc.). Returns information "
                         "about installed software packages including name, version, vendor, installation date, etc.",
                         {node, {"filter", "optional filter to select specific packages by name or description (partial names allowed)"}},
                         F_GetNodeSoftwarePackages)};
}
