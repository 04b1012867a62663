// The console's table of mobile device sessions.
#include "ovcore-classes-console.h"
#include "ovcore-classes-mobilesession.h"

#include <ovsrvconsole.h>

// Prints one row per mobile device session and a closing total, turning the cipher number into a
// name short enough for its eight character column.
static const wchar_t *CipherName(int cipher)
{
   switch (cipher)
   {
   case -1:
      return L"NONE";
   case OVCP_CIPHER_AES_256_GCM:
      return L"AES-256";
   case OVCP_CIPHER_CHACHA20_POLY1305:
      return L"CHACHA20";
   default:
      return L"UNKNOWN";
   }
}

void DumpMobileDeviceSessions(ServerConsole *console)
{
   console->write(L" ID  | CIPHER   | USER                 | CLIENT\n"
                  L"-----+----------+----------------------+----------------------------\n");
   // The list holds shared pointers, so a session that ends meanwhile stays valid until its row is
   // printed, and the total counts the same list.
   std::vector<std::shared_ptr<MobileDeviceSession>> sessions = GetMobileDeviceSessions();
   for (const std::shared_ptr<MobileDeviceSession> &session : sessions)
      console->printf(L" %-3d | %-8ls | %-20ls | %ls\n", session->getId(), CipherName(session->getCipher()), session->getLoginName(),
                      session->getClientInfo());
   int count = static_cast<int>(sessions.size());
   console->printf(L"\n%d active session%ls\n\n", count, (count == 1) ? L"" : L"s");
}
