// LDAPSYNC and SNAPSHOT: users and their access rights.
#include "console-commands.h"

#include <ovcore-objects-classes.h>
#include <ovcore-objects-relations.h>
#include <ovcore-security-ldap.h>

#include <ovtext.h>

// Runs on the console's thread; the run's outcome goes to the server log.
static void SynchronizeDirectoryUsers(ServerConsole *)
{
   LDAPConnection connection;
   connection.syncUsers();
}

static void CreateAccessSnapshot(uint32_t userId, ServerConsole *console)
{
   bool success = CreateObjectAccessSnapshot(userId, OBJECT_NODE);
   console->printf(L"Object access snapshot creation for user %d %ls\n\n", userId, success ? L"successful" : L"failed");
}

int ConsoleLdapSync(const wchar_t *, ServerConsole *console)
{
   SynchronizeDirectoryUsers(console);
   return CONSOLE_CONTINUE;
}

int ConsoleSnapshot(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t word[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, word);
   int64_t userId;
   if (!ParseConsoleInteger(word, 0, 0, UINT32_MAX, &userId))
   {
      console->write(L"ERROR: Invalid or missing user ID\n\n");
      return CONSOLE_CONTINUE;
   }
   CreateAccessSnapshot(static_cast<uint32_t>(userId), console);
   return CONSOLE_CONTINUE;
}
