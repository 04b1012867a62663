// A TCP connection for dialogues with consoles, modems and terminals behind
// a network: connect by host name with a time-out (or take over an accepted
// socket), write bytes or lines, wait for a byte pattern in what comes back,
// or read an exact number of bytes. Bytes read while waiting are consumed up
// to the end of the pattern found; what follows it stays for the next wait
// or read. Not thread-safe: one dialogue owns a connection, except that any
// thread may disconnect it, which ends a read or wait in progress.
#pragma once

#include <ovsocket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class SocketConnection
{
 public:
   // Null when the host cannot be resolved or does not accept within the time-out.
   static SocketConnection *createTCPConnection(const wchar_t *host, uint16_t port, uint32_t timeoutMs);
   // Takes over a connected socket, which it closes when destroyed.
   explicit SocketConnection(SOCKET s) : m_socket(s) {}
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
   // True once exactly size bytes have arrived within the time-out, for
   // all of them together; false when the time runs out, the peer closes
   // or the connection is disconnected first.
   bool readFully(void *buffer, size_t size, uint32_t timeoutMs);
   // Shuts the connection down for both directions; the socket itself is
   // closed by the destructor, so a thread still reading it never meets a
   // descriptor reused by someone else.
   void disconnect();

 private:
   // Waits for more bytes into m_pending until the deadline; false when
   // none came.
   bool receiveMore(int64_t deadline);

   SOCKET m_socket;
   std::atomic<bool> m_disconnected{false};
   std::string m_pending; // received and not yet matched or read
};
