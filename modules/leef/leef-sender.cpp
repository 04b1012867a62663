// The queue of finished events and the thread that sends each as one UDP
// datagram to the collector, re-creating its socket after a failure at
// most once every ten minutes.
#include "leef.h"

#include <ovlog.h>
#include <ovqueue.h>
#include <ovsocket.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace
{
// The shortest time between two re-creations of the socket.
constexpr time_t SOCKET_RECREATE_INTERVAL = 600;

// QueueLeefRecord fills it from the reporting threads; SenderThread empties it and deletes each
// record it takes.
ObjectQueue<std::string> s_queue(256, Ownership::True);
std::thread s_sender;

// The socket's family has to match the collector's address. Without a valid address it falls back
// to IPv4.
SOCKET CreateSenderSocket(const InetAddress &server)
{
   int family = server.isValid() ? server.getFamily() : AF_INET;
   return socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

// True only when the whole record left in one datagram. An invalid socket or a missing target
// address returns false before sendto is reached.
bool SendRecord(SOCKET s, const std::string &record, const LeefSettings &settings)
{
   SockAddrBuffer address;
   struct sockaddr *target = settings.server.fillSockAddr(&address, settings.port);
   if ((s == INVALID_SOCKET) || (target == nullptr))
      return false;
   socklen_t length = (target->sa_family == AF_INET6) ? sizeof(struct sockaddr_in6) : sizeof(struct sockaddr_in);
   ssize_t sent = sendto(s, record.data(), record.size(), 0, target, length);
   return (sent >= 0) && (static_cast<size_t>(sent) == record.size());
}

void SenderThread()
{
   ovlog_debug_tag(LEEF_DEBUG_TAG, 3, L"LEEF sender thread started");
   // A copy taken once, so the settings have to be in place before StartLeefSender runs.
   const LeefSettings settings = GetLeefSettings();
   SOCKET s = CreateSenderSocket(settings.server);
   time_t created = time(nullptr);
   while (true)
   {
      std::string *record = s_queue.getOrBlock();
      // The marker is not a record, so this test comes before anything dereferences or deletes the
      // pointer.
      if (record == ObjectQueue<std::string>::stopMarker())
         break;
      // With a socket created at second 1000, a failure at 1600 only loses its record; one at 1601
      // replaces the socket.
      if (!SendRecord(s, *record, settings) && (time(nullptr) - created > SOCKET_RECREATE_INTERVAL))
      {
         wchar_t error[256];
         ovlog_debug_tag(LEEF_DEBUG_TAG, 6, L"Send failure: %ls (destination is %ls:%u), re-create socket",
                         GetLastSocketErrorText(error, 256), settings.serverName.c_str(), settings.port);
         if (s != INVALID_SOCKET)
            closesocket(s);
         s = CreateSenderSocket(settings.server);
         // The record gets one more try on the new socket and is deleted below whatever the
         // outcome.
         SendRecord(s, *record, settings);
         created = time(nullptr);
      }
      delete record;
   }
   if (s != INVALID_SOCKET)
      closesocket(s);
   ovlog_debug_tag(LEEF_DEBUG_TAG, 3, L"LEEF sender thread stopped");
}
} // namespace

void QueueLeefRecord(std::string &&record)
{
   s_queue.put(new std::string(std::move(record)));
}

void StartLeefSender()
{
   // Assigning to a std::thread that is still joinable would end the process, so a second start
   // does nothing.
   if (!s_sender.joinable())
      s_sender = std::thread(SenderThread);
}

void StopLeefSender()
{
   if (!s_sender.joinable())
      return;
   s_queue.putStopMarker();
   s_sender.join();
}
