// Changes of users and groups for the client sessions subscribed to
// "Core.UserDB"; the user database calls this through its sender hook,
// which this file registers when the library loads.
//
// Thread-safety: any thread; called under the user database's lock, so it
// must not call back into the user database.
#pragma once

#include <cstdint>

class UserDatabaseObject;

// code is USERDB_UPDATE_CREATED, _DELETED (object null) or _MODIFIED.
void SendUserDBUpdate(int code, uint32_t id, const UserDatabaseObject *object);
