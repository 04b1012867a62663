// Users and authentication tokens as the server console lists them. Until
// tokens are built there are none.
//
// Thread-safety: any console thread; the user database is read under its lock.
#pragma once

class ServerConsole;

// Login name, GUID and effective system rights of every user (groups skipped).
void DumpUsers(ServerConsole *console);
// Every authentication token of every user.
void ShowAuthenticationTokens(ServerConsole *console);
