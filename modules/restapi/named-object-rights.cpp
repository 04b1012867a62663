// Rights on the objects a node's, a chassis' or an item's change names,
// compared with the references already in place in the object's own JSON
// form.
#include "named-object-rights.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-json.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-named-object-rights.h>

#include <initializer_list>

namespace
{
// A member holding an object identifier, inside a group object or at the
// document's top (group null).
struct Reference
{
   const char *group;
   const char *member;
};

// The rack or chassis a node or chassis is placed in takes it as a child.
const std::initializer_list<Reference> NODE_REFERENCES = {
    {"polling", "pollerNode"}, {"snmp", "proxy"}, {"agent", "proxy"}, {"physicalPlacement", "containerId"}};
// A new node's document names its proxies at its top.
const std::initializer_list<Reference> NEW_NODE_PROXIES = {
    {nullptr, "agentProxy"}, {nullptr, "snmpProxy"}, {nullptr, "mqttProxy"}, {nullptr, "modbusProxy"},    {nullptr, "etherNetIpProxy"},
    {nullptr, "icmpProxy"},  {nullptr, "sshProxy"},  {nullptr, "vncProxy"},  {nullptr, "webServiceProxy"}};
const std::initializer_list<Reference> CHASSIS_REFERENCES = {{"physicalPlacement", "containerId"}};
const std::initializer_list<Reference> ITEM_REFERENCES = {{nullptr, "sourceNode"}, {nullptr, "relatedObject"}};

// What the JSON form of an object of the class may name; empty for the
// classes that name nothing through it.
std::initializer_list<Reference> ReferencesOfClass(int objectClass)
{
   if (objectClass == OBJECT_NODE)
      return NODE_REFERENCES;
   if (objectClass == OBJECT_CHASSIS)
      return CHASSIS_REFERENCES;
   return {};
}

// The identifier as the object's JSON modification reads it: an integer
// taken to 32 bits; 0 for anything else.
uint32_t ReferencedId(json_t *document, const Reference &reference)
{
   json_t *holder = (reference.group != nullptr) ? json_object_get(document, reference.group) : document;
   json_t *value = json_object_get(holder, reference.member);
   return json_is_integer(value) ? static_cast<uint32_t>(json_integer_value(value)) : 0;
}

int RefuseUnusable(Context *context, json_t *document, json_t *current, const std::initializer_list<Reference> &references,
                   uint64_t rights)
{
   for (const Reference &reference : references)
   {
      uint32_t id = ReferencedId(document, reference);
      if ((id == 0) || ((current != nullptr) && (id == ReferencedId(current, reference))))
         continue;
      std::shared_ptr<NetObj> named = FindUnusableNamedObject(context->getUserId(), id, rights);
      if (named != nullptr)
      {
         context->writeAuditLog(L"OBJECTS", false, named->getId(), L"Access denied on naming object %ls [%u] in a change of another object",
                                named->getName(), named->getId());
         context->setErrorResponse("Access denied to an object named by the request");
         return 403;
      }
   }
   return 0;
}
} // namespace

int RefuseUnusableObjectReferences(Context *context, NetObj &object, json_t *change, uint64_t rights)
{
   std::initializer_list<Reference> references = ReferencesOfClass(object.getObjectClass());
   if (references.size() == 0)
      return 0;
   json_t *current = ObjectJsonWithoutSecrets(object, 0);
   int status = RefuseUnusable(context, change, current, references, rights);
   json_decref(current);
   return status;
}

int RefuseUnusableReferencesOfNewObject(Context *context, json_t *request, uint64_t rights)
{
   int objectClass = NetObj::getObjectClassByNameA(json_string_value(json_object_get(request, "class")));
   int status = RefuseUnusable(context, request, nullptr, ReferencesOfClass(objectClass), rights);
   return ((status == 0) && (objectClass == OBJECT_NODE)) ? RefuseUnusable(context, request, nullptr, NEW_NODE_PROXIES, rights) : status;
}

int RefuseUnusableItemReferences(Context *context, DCObject *item, json_t *document, uint64_t rights)
{
   json_t *current = (item != nullptr) ? item->toJson() : nullptr;
   int status = RefuseUnusable(context, document, current, ITEM_REFERENCES, rights);
   json_decref(current);
   return status;
}
