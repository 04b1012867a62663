// Announcements of user and group changes to client sessions, registered with the user database.
#include "ovcore-security-users.h"
#include "ovcore-sessions-userdb.h"

void SendUserDBUpdate(int, uint32_t, const UserDatabaseObject *) {}

static const bool s_senderRegistered = (SetUserDBUpdateSender(SendUserDBUpdate), true);
