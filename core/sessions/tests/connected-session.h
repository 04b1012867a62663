// A client session of the system user on a real connection: the test
// client connects to a loopback port of the test's own, and the accepted
// socket becomes an authenticated session, registered and polled as the
// listener's would be. Logins are not served yet, so this is how a test
// talks to a session that may do everything.
//
// The session ends when the client closes; the destructor closes it and
// waits until the session is gone.
#pragma once

#include "ovcp-test-client.h"
#include "wait-until.h"

#include <ovcore-sessions.h>
#include <sessions/session-registry.h>

#include <ovsocket.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>

class SystemUserSession : public ClientSession
{
 public:
   SystemUserSession(SOCKET s, const InetAddress &peer, std::shared_ptr<std::atomic<bool>> deleted)
       : ClientSession(s, peer), m_deleted(std::move(deleted))
   {
      setFlag(CS_FLAG_AUTHENTICATED);
   }
   ~SystemUserSession() override { m_deleted->store(true); }
   uint32_t getUserId() const override { return 0; }

 private:
   std::shared_ptr<std::atomic<bool>> m_deleted;
};

class ConnectedSession
{
 public:
   explicit ConnectedSession(OVCPTestClient &client) : m_client(client)
   {
      SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
      struct sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(address);
      if ((bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) || (listen(listener, 1) != 0) ||
          (getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) ||
          !client.connect(InetAddress::LOOPBACK, ntohs(address.sin_port)))
      {
         closesocket(listener);
         return;
      }
      SOCKET s = accept(listener, nullptr, nullptr);
      closesocket(listener);
      if (s == INVALID_SOCKET)
         return;
      SetSocketNonBlocking(s);
      auto session = new SystemUserSession(s, InetAddress::LOOPBACK, m_deleted);
      if (RegisterConnectedClientSession(session) != SessionAdmission::Admitted)
      {
         delete session;
         return;
      }
      if (!session->start())
      {
         UnregisterClientSession(session->getId());
         delete session;
         return;
      }
      m_session = session;
   }
   ~ConnectedSession()
   {
      m_client.close();
      if (m_session != nullptr)
         waitForDeletion();
   }
   ConnectedSession(const ConnectedSession &) = delete;
   ConnectedSession &operator=(const ConnectedSession &) = delete;

   bool connected() const { return m_session != nullptr; }
   // Valid until the client closes.
   ClientSession *operator->() const { return m_session; }
   bool waitForDeletion() { return WaitUntil([this] { return m_deleted->load(); }, 20000); }

 private:
   OVCPTestClient &m_client;
   std::shared_ptr<std::atomic<bool>> m_deleted = std::make_shared<std::atomic<bool>>(false);
   ClientSession *m_session = nullptr;
};
