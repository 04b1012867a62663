// A console whose output travels to a remote peer over a message socket: each
// piece of text becomes one message with the console's code and the text in
// VID_MESSAGE. The administration channel uses it so that what a command
// prints reaches the operator's tool while the command still runs.
//
// Thread-safety: write may be called from any thread; every message goes out
// whole under the send lock, which the owner also takes (sendLock) for its
// own replies on the same socket so they never interleave with the output.
// The socket is not owned: the caller closes it after the console is gone.
#pragma once

#include "ovsrvconsole.h"

#include <ovmutex.h>
#include <ovsocket.h>

class OVCPMessage;

class SocketConsole : public ServerConsole
{
 public:
   SocketConsole(SOCKET socket, uint16_t messageCode);

   void write(const wchar_t *text) override;

   // Sends the message whole under the send lock; false when the peer could
   // not take it within the send time-out.
   bool sendMessage(const OVCPMessage &message);

   Mutex *sendLock() { return &m_sendLock; }

 private:
   SOCKET m_socket;
   uint16_t m_messageCode;
   Mutex m_sendLock;
};
