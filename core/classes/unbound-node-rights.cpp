// The rights a node takes when its creation found it no parent: those of
// the root where its creation was allowed.
#include "ovcore-classes-roots.h"

bool GiveUnboundNodeTheRootsRights(NetObj &object)
{
   if ((object.getObjectClass() != OBJECT_NODE) || (object.getParentsCount(-1) > 0))
      return false;
   json_t *rights = g_entireNetwork->accessListToJson();
   json_t *own = object.accessListToJson();
   json_array_extend(json_object_get(rights, "accessList"), json_object_get(own, "accessList"));
   json_object_del(rights, "inheritAccessRights");
   object.updateAccessListFromJson(rights);
   json_decref(own);
   json_decref(rights);
   return true;
}
