// The users or the groups of the user database as one JSON array, for
// listings that show every account at once.
#include "ovcore-security-userdb-objects.h"
#include "ovcore-security-users.h"
#include "userdb-internal.h"

#include <jansson.h>

json_t *GetUserDatabaseObjectsAsJson(bool groups)
{
   json_t *list = json_array();
   UserDatabaseLock().readLock();
   for (const UserDatabaseObject *object : AllUserDBObjectsLocked())
   {
      if ((object->isGroup() == groups) && !object->isDeleted())
         json_array_append_new(list, object->toJson());
   }
   UserDatabaseLock().unlock();
   return list;
}
