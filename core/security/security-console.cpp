// The console listings of users and authentication tokens.
#include "auth-token-map.h"
#include "ovcore-security-console.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovsrvconsole.h>
#include <ovtext.h>

// Prints two console tables, one of user accounts and one of authentication tokens. The user
// listing walks the live database objects, so it holds the database's read lock for the whole
// loop; the token listing iterates over what CollectAuthTokens returns and looks up each owner's
// name as it prints.
void DumpUsers(ServerConsole *console)
{
   console->write(L"Login name           GUID                                 System rights\n"
                  L"-----------------------------------------------------------------------\n");
   UserDatabaseLock().readLock();
   for (const UserDatabaseObject *object : AllUserDBObjectsLocked())
   {
      // Groups sit in the same object list as users and would otherwise appear as accounts.
      if (object->isGroup())
         continue;
      // The rights lookup relies on the read lock taken above. Rights of 5 print as
      // 0x0000000000000005.
      console->printf(L"%-20ls %-36ls 0x%016llX\n", object->getName(), object->getGuid().toString().cstr(),
                      static_cast<unsigned long long>(GetEffectiveSystemRightsLocked(object->getId())));
   }
   UserDatabaseLock().unlock();
   console->write(L"\n");
}

void ShowAuthenticationTokens(ServerConsole *console)
{
   console->printf(L" %-10ls | %-10ls | %-12ls | %-6ls | %-24ls | %ls\n", L"ID", L"Type", L"Token", L"UID", L"User name", L"Expires at");
   console->write(L"------------+------------+--------------+--------+--------------------------+----------------------\n");
   // The filter accepts everything, so expired tokens still waiting for the clean-up task are
   // listed too.
   for (const auto &token : CollectAuthTokens([](const AuthenticationTokenDescriptor &) { return true; }))
   {
      wchar_t userName[64], expires[TIMESTAMP_TEXT_SIZE];
      console->printf(L" %10u | %-10ls | %-12ls | %6u | %-24ls | %ls\n", token->id, AuthenticationTokenTypeName(token->type),
                      token->maskedText.empty() ? L"unavailable" : token->maskedText.c_str(), token->userId,
                      ResolveUserId(token->userId, userName, true), FormatTimestamp(static_cast<time_t>(token->expirationTime.load()), expires));
   }
}
