// A prosody server of a test's own on 127.0.0.1: its configuration, data,
// pid file and log in a folder of the process's test folder, a self-signed
// certificate for "localhost" and 127.0.0.1 made there with openssl, two
// accounts of the domain "localhost" ("bot" and "peer") and kernel-chosen
// ports for STARTTLS and for TLS from the start, held (refusing) until the
// server starts. Only PLAIN authentication is offered, so the password
// crosses the stream in every login.
#pragma once

#include "loopback-socket.h"

#include <memory>
#include <string>

class ProsodyServer
{
 public:
   ProsodyServer();
   ~ProsodyServer() { stop(); }
   ProsodyServer(const ProsodyServer &) = delete;
   ProsodyServer &operator=(const ProsodyServer &) = delete;

   // Starts the server and waits until it holds both ports; false when it
   // did not come up.
   bool start();
   // Ends the server (terminated, killed when it lingers) and waits for it.
   void stop();

   int startTlsPort() const { return m_startTlsPort; }
   int tlsPort() const { return m_tlsPort; }
   const std::string &certificateFile() const { return m_certificateFile; }
   const std::string &folder() const { return m_folder; }

   static constexpr const char *BOT_PASSWORD = "bot-Pa55word";
   static constexpr const char *PEER_PASSWORD = "peer-Pa55word";

 private:
   void writeConfiguration() const;
   // The server's process id, -1 when it could not be started.
   int launch();

   std::string m_folder;
   std::string m_certificateFile;
   int m_startTlsPort = 0;
   int m_tlsPort = 0;
   int m_pid = -1;
   std::unique_ptr<RefusingLoopbackPort> m_reservedStartTlsPort;
   std::unique_ptr<RefusingLoopbackPort> m_reservedTlsPort;
};
