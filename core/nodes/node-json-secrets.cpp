// A node's JSON form with its secrets only for a caller who asks for them and may read them.
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-nodes-json.h"

bool NodeJsonCarriesSecrets(const NetObj &object, uint32_t userId, uint32_t flags)
{
   return ((flags & NODE_JSON_SECRETS) != 0) && MayReadCredentials(object.getUserRights(userId));
}

json_t *ObjectJsonForUser(NetObj &object, uint32_t userId, uint32_t flags)
{
   return NodeJsonCarriesSecrets(object, userId, flags) ? object.toJson(flags) : ObjectJsonWithoutSecrets(object, flags);
}

json_t *ObjectJsonWithoutSecrets(NetObj &object, uint32_t flags)
{
   return object.toJson(flags & ~NODE_JSON_SECRETS);
}
