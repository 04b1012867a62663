// The server console a client opens over its session: every line written to
// it goes to the client as a message of the console's code, in order.
#pragma once

#include <ovsrvconsole.h>

#include <cstdint>

class ClientSession;

class ClientSessionConsole : public ServerConsole
{
 public:
   // code: CMD_ADM_MESSAGE for the console a client opens.
   ClientSessionConsole(ClientSession *session, uint16_t code);

   void write(const wchar_t *text) override;

 private:
   ClientSession *m_session;
   uint16_t m_messageCode;
};
