// Stand-ins for the session core until its reading, sending and ending are
// built: a started session reads and drops whatever arrives and ends when
// its peer closes or its poll is cancelled; notices go out synchronously;
// posted messages and housekeeping are dropped.
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovtypes.h>

#include <cerrno>
#include <sys/socket.h>

// False when the peer closed or the socket failed.
static bool DrainSocket(SOCKET s)
{
   char buffer[4096];
   while (true)
   {
      ssize_t bytes = recv(s, buffer, sizeof(buffer), 0);
      if (bytes > 0)
         continue;
      return (bytes < 0) && ((errno == EAGAIN) || (errno == EWOULDBLOCK));
   }
}

void ClientSession::socketPollerCallback(BackgroundSocketPollResult result, SOCKET s, ClientSession *session)
{
   if ((result == BackgroundSocketPollResult::SUCCESS) && !session->isClosing() && DrainSocket(s))
   {
      session->m_poller->poller.poll(s, INFINITE, socketPollerCallback, session);
      // A terminate() between the test above and the new wait found nothing to cancel.
      if (session->isClosing())
         session->m_poller->poller.cancel(s);
      return;
   }
   UnregisterClientSession(session->getId());
   session->m_poller->usageCount--;
   delete session;
}

bool ClientSession::start()
{
   if (m_poller == nullptr)
      return false;
   m_poller->poller.poll(m_socket, INFINITE, socketPollerCallback, this);
   return true;
}

void ClientSession::terminate()
{
   notify(NOTIFY_SESSION_KILLED);
   setFlag(CS_FLAG_CONNECTION_BROKEN);
   if (m_poller != nullptr)
      m_poller->poller.cancel(m_socket);
}

void ClientSession::notify(uint32_t code, uint32_t data)
{
   if (isClosing())
      return;
   OVCPMessage msg(CMD_NOTIFY, 0);
   msg.setField(VID_NOTIFICATION_CODE, code);
   msg.setField(VID_NOTIFICATION_DATA, data);
   sendMessage(msg);
}

void ClientSession::postRawMessageAndDelete(OVCP_MESSAGE *msg)
{
   MemFree(msg);
}

void ClientSession::runHousekeeper() {}

int ClientSession::getCipher() const
{
   LockGuard lock(m_encryptionLock);
   return (m_encryptionContext != nullptr) ? m_encryptionContext->getCipher() : -1;
}
