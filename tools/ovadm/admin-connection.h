// The tool's end of the local administration channel: one unencrypted
// connection to the server on 127.0.0.1, port 21784, carrying requests with
// fresh ids and reading whole messages back.
//
// A reply that does not come within the reply time-out is reported on the
// terminal and read as no reply at all, so a silent server never hangs the
// tool. The time-out restarts with every message, so a command that keeps
// printing may run as long as it needs.
//
// Not thread-safe: the tool is single-threaded.
#pragma once

#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovsocket.h>

#include <memory>
#include <optional>
#include <sys/types.h>

class AdminConnection
{
 public:
   // replyTimeoutMs bounds each wait for a message from the server.
   explicit AdminConnection(uint32_t replyTimeoutMs);
   ~AdminConnection();
   AdminConnection(const AdminConnection &) = delete;
   AdminConnection &operator=(const AdminConnection &) = delete;

   // Prints why on failure.
   bool connect();
   void disconnect();

   // Gives the message a fresh request id and sends it whole.
   bool send(OVCPMessage *request);
   // The next message, owned by the caller, or null when the connection
   // closed, failed or stayed silent past the time-out (which is reported).
   OVCPMessage *receive();

   // The user owning the server end of the connection; nothing when the
   // kernel does not tell.
   std::optional<uid_t> serverOwner() const;

 private:
   SOCKET m_socket = INVALID_SOCKET;
   std::unique_ptr<SocketMessageReceiver> m_receiver;
   uint32_t m_requestId = 1;
   uint32_t m_replyTimeoutMs;
};
