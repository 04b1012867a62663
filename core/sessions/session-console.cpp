// The console listing of client sessions (SHOW SESSIONS).
#include "ovcore-sessions-console.h"

#include "session-registry.h"

#include <ovsrvconsole.h>
#include <ovstring.h>

#include <map>

static const wchar_t *ClientTypeName(uint32_t type)
{
   static const wchar_t *const names[] = {L"DESKTOP", L"WEB", L"MOBILE", L"TABLET", L"APP"};
   return (type < sizeof(names) / sizeof(names[0])) ? names[type] : L"?";
}

static const wchar_t *CipherName(int cipher)
{
   static const wchar_t *const names[] = {L"AES-256", L"BF-256", L"IDEA", L"3DES", L"AES-128", L"BF-128"};
   return ((cipher >= 0) && (cipher < static_cast<int>(sizeof(names) / sizeof(names[0])))) ? names[cipher] : L"NONE";
}

// The lines are gathered under the registry's lock and written after it, so
// a remote console that reads slowly holds up no registration; they are
// sorted by identifier, which the registry's map does not keep.
void DumpClientSessions(ServerConsole *console)
{
   std::map<session_id_t, String> lines;
   ForEachRegisteredSession(
       [&lines](ClientSession *session)
       {
          StringBuffer line;
          line.appendFormattedString(L" %-3d | %-30ls | %-20ls | %-7ls | %-8ls | %-20ls | %ls\n", session->getId(), session->getWorkstation(),
                                     session->getWebServerAddress(), ClientTypeName(session->getClientType()),
                                     CipherName(session->getCipher()), session->getLoginName(), session->getClientInfo());
          lines.emplace(session->getId(), line);
       });
   console->write(L" ID  | ADDRESS                        | WEB SERVER           | TYPE    | CIPHER   | USER                 | CLIENT\n"
                  L"-----+--------------------------------+----------------------+---------+----------+----------------------+"
                  L"----------------------------\n");
   for (const auto &line : lines)
      console->write(line.second.cstr());
   int count = static_cast<int>(lines.size());
   console->printf(L"\n%d active session%ls\n\n", count, (count == 1) ? L"" : L"s");
}
