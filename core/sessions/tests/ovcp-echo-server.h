// A minimal server of the client protocol, built from the same base library
// pieces as the client sessions (the stream listener, the background socket
// pollers with at most so many connections each, the message receiver and
// the server half of the key exchange): the peer the test client is tested
// against, and the baseline the session benchmark compares the real
// sessions with.
//
// Every request is answered at once, on the poller's thread, with
// CMD_REQUEST_COMPLETED carrying its request id and VID_RCC 0 (or, for the
// requests of the code given to setCannedReply, with that reply); the key
// exchange is completed from the reader when CMD_SESSION_KEY arrives, so no
// thread waits for it. pushToAll sends one message to every connection.
//
// Listens on port 0 of every address of both families; port() tells which
// port it got. Thread-safety: all public calls may come from any thread.
#pragma once

#include <ovlistener.h>
#include <ovmutex.h>
#include <ovsockpoll.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class OVCPMessage;
struct OVCP_MESSAGE;
typedef struct evp_pkey_st EVP_PKEY;

class OVCPEchoServer : public StreamSocketListener
{
 public:
   explicit OVCPEchoServer(int connectionsPerPoller = 62);
   ~OVCPEchoServer() override;

   // Generates the key pair, binds and starts listening; false when no socket could be bound.
   bool start();
   // Stops listening and closes every connection.
   void stop();
   uint16_t port() const { return getBoundPort(); }

   // Before the first connection: requests of that code are answered with
   // the reply under their id, the reply serialized once here.
   void setCannedReply(uint16_t requestCode, const OVCPMessage &reply);

   // Sends the message to every open connection, encrypted where the
   // connection is; one connection's send waits at most 5 seconds.
   void pushToAll(const OVCPMessage &msg);

 protected:
   bool isStopRequested() override { return m_stopRequested.load(); }
   ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) override;

 private:
   struct Connection;

   void waitForData(const std::shared_ptr<Connection> &connection);
   void onReadable(const std::shared_ptr<Connection> &connection, BackgroundSocketPollResult result);
   void answer(Connection &connection, OVCPMessage *msg);
   void sendCannedReply(Connection &connection, uint32_t requestId);
   void closeConnection(const std::shared_ptr<Connection> &connection);
   BackgroundSocketPollerHandle *takePoller();

   int m_connectionsPerPoller;
   EVP_PKEY *m_key = nullptr;
   std::atomic<bool> m_stopRequested{false};
   std::thread m_listenerThread;
   Mutex m_lock;
   std::vector<std::unique_ptr<BackgroundSocketPollerHandle>> m_pollers;
   std::vector<std::shared_ptr<Connection>> m_connections;
   uint16_t m_cannedRequestCode = 0;
   OVCP_MESSAGE *m_cannedReply = nullptr;
};
