// A console whose output goes to a remote peer, one message per text, with a send time-out so
// that a peer that stops reading cannot hold a command.
#include "ovsrvsocketconsole.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <arpa/inet.h>

// A peer that stops reading must not hold a command forever.
static constexpr uint32_t SEND_TIMEOUT_MS = 60000;

SocketConsole::SocketConsole(SOCKET socket, uint16_t messageCode) : ServerConsole(true), m_socket(socket), m_messageCode(messageCode) {}

void SocketConsole::write(const wchar_t *text)
{
   OVCPMessage message(m_messageCode, 0, 5);
   if (text != nullptr)
      message.setField(VID_MESSAGE, text);
   sendMessage(message);
}

bool SocketConsole::sendMessage(const OVCPMessage &message)
{
   OVCP_MESSAGE *raw = message.serialize(false);
   if (raw == nullptr)
      return false;
   bool sent = SendEx(m_socket, raw, ntohl(raw->size), 0, &m_sendLock, SEND_TIMEOUT_MS) > 0;
   MemFree(raw);
   return sent;
}
