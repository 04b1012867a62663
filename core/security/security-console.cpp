// The console listings of users and authentication tokens; tokens so far only their heading.
#include "ovcore-security-console.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovsrvconsole.h>

void DumpUsers(ServerConsole *console)
{
   console->write(L"Login name           GUID                                 System rights\n"
                  L"-----------------------------------------------------------------------\n");
   UserDatabaseLock().readLock();
   for (const UserDatabaseObject *object : AllUserDBObjectsLocked())
   {
      if (object->isGroup())
         continue;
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
}
