// Start-up and shutdown of users and authentication tokens.
#include "ovcore-security.h"

void Load2FAMethods() {}

void InitUsers() {}

bool LoadUsers()
{
   return true;
}

void LoadAuthenticationTokens() {}

void SaveUsers(db_handle_t *, int) {}

void ShutdownUsers() {}

void StartLDAPSynchronization() {}
