// A TCP connection for line dialogues with consoles and modems behind a
// network: connect by host name with a time-out, write bytes or lines, and
// wait for a byte pattern in what comes back. Bytes read while waiting are
// consumed up to the end of the pattern found; what follows it stays for
// the next wait. Not thread-safe: one dialogue owns a connection.
#pragma once

#include <ovsocket.h>

#include <cstddef>
#include <cstdint>
#include <string>

class SocketConnection
{
 public:
   // Null when the host cannot be resolved or does not accept within the time-out.
   static SocketConnection *createTCPConnection(const wchar_t *host, uint16_t port, uint32_t timeoutMs);
   ~SocketConnection();
   SocketConnection(const SocketConnection &) = delete;
   SocketConnection &operator=(const SocketConnection &) = delete;

   bool write(const char *data, size_t size);
   bool write(const char *text);
   // The text followed by CR LF.
   bool writeLine(const char *text);
   // True once the pattern (size bytes) has arrived; false when the time
   // runs out or the peer closes first.
   bool waitForData(const void *pattern, size_t size, uint32_t timeoutMs);
   bool waitForText(const char *text, uint32_t timeoutMs);
   void disconnect();

 private:
   explicit SocketConnection(SOCKET s) : m_socket(s) {}

   SOCKET m_socket;
   std::string m_pending; // received and not yet matched
};
