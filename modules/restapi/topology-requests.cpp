// The opening of a request on the node or wireless object whose
// surroundings it reads, and the neighbour node fields its tables share.
#include "object-reads.h"
#include "topology.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>

namespace
{
// The readable object of ":object-id" when its class is one of classes;
// else null with the status, and the reason for a class that does not fit.
std::shared_ptr<NetObj> GetObjectOfClasses(Context *context, std::initializer_list<int> classes, const char *wrongClassReason, int *status)
{
   std::shared_ptr<NetObj> object = FindReadableObjectForRequest(context, status);
   if (object == nullptr)
      return nullptr;
   for (int objectClass : classes)
   {
      if (object->getObjectClass() == objectClass)
         return object;
   }
   context->setErrorResponse(wrongClassReason);
   *status = 400;
   return nullptr;
}
} // namespace

std::shared_ptr<Node> GetNodeForRequest(Context *context, int *status)
{
   return std::static_pointer_cast<Node>(GetObjectOfClasses(context, {OBJECT_NODE}, "Object is not a node", status));
}

std::shared_ptr<NetObj> GetWirelessObjectForRequest(Context *context, int *status)
{
   return GetObjectOfClasses(context, {OBJECT_NODE, OBJECT_ACCESSPOINT, OBJECT_WIRELESSDOMAIN},
                             "Object is not a node, access point, or wireless domain", status);
}

void AddPeerNodeFields(json_t *entry, const std::shared_ptr<NetObj> &node, uint32_t userId)
{
   bool shown = (node != nullptr) && node->checkAccessRights(userId, OBJECT_ACCESS_READ);
   json_object_set_new(entry, "nodeId", json_integer(shown ? node->getId() : 0));
   json_object_set_new(entry, "nodeName", shown ? json_string_w(node->getName()) : json_null());
}
