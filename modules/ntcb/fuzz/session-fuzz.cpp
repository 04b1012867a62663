// Feeds arbitrary terminal bytes to a whole session, the input written to
// one end of a socket pair and the session's read loop run on the other end
// until the input ends: the handshake that binds a mobile device of the
// fuzz server core, the FLEX negotiation and the telemetry messages, whose
// records go to the mobile-device pool. Everything the session writes back
// is an NTCB packet whose header and data checksums hold, or a FLEX
// acknowledgement that checks out to a zero CRC, and there are never more
// acknowledgements than FLEX messages begun.
#include "ntcb-session.h"
#include "ntcb-wire.h"

#include <fuzz-server.h>

#include <ovcore-classes-mobiledevice.h>
#include <ovcore-classes-mobilesession.h>
#include <ovcore-objects-insert.h>
#include <ovthreadpool.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The pool's queues of the devices the seeds' handshakes name.
std::vector<std::wstring> Prepare()
{
   StartFuzzServer();
   g_mobileThreadPool = ThreadPoolCreate(L"MOBILE", 1, 2);
   std::vector<std::wstring> queues;
   for (const wchar_t *deviceId : {L"867530900012345", L"867530900012346"})
   {
      auto device = std::make_shared<MobileDevice>(deviceId, deviceId);
      NetObjInsert(device, true, false);
      queues.push_back(L"MD-Telemetry-" + std::to_wstring(device->getId()));
   }
   return queues;
}

// The records of one input are processed before the next input's.
void WaitForRecords(const std::vector<std::wstring> &queues)
{
   for (const std::wstring &queue : queues)
      while (ThreadPoolGetSerializedRequestCount(g_mobileThreadPool, queue.c_str()) > 0)
         std::this_thread::yield();
}

std::string Drain(int s)
{
   std::string written;
   char buffer[4096];
   ssize_t received;
   while ((received = recv(s, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
      written.append(buffer, static_cast<size_t>(received));
   return written;
}

// The length of the NTCB packet at the start, or 0 when it is none whose
// checksums hold.
size_t PacketLength(const std::string &written)
{
   if (written.size() < NTCB_HEADER_SIZE)
      return 0;
   NtcbHeader header;
   if (ParseNtcbHeader(reinterpret_cast<const uint8_t *>(written.data()), &header) != NtcbHeaderCheck::Valid)
      return 0;
   size_t length = NTCB_HEADER_SIZE + header.dataLength;
   if ((written.size() < length) ||
       (XorBytes(reinterpret_cast<const uint8_t *>(written.data()) + NTCB_HEADER_SIZE, header.dataLength) != header.dataChecksum))
      return 0;
   return length;
}

// The length of the FLEX acknowledgement at the start ("~", the command,
// what the command adds, the CRC), or 0 when it is none that checks out.
size_t AcknowledgementLength(const std::string &written)
{
   if ((written.size() < 3) || (written[0] != '~'))
      return 0;
   size_t length = (written[1] == 'A') ? 4 : (written[1] == 'T') ? 7 : 3;
   if ((written.size() < length) || (FlexCrc8(reinterpret_cast<const uint8_t *>(written.data()), length) != 0))
      return 0;
   return length;
}

void CheckReplies(std::string written, size_t messagesBegun)
{
   size_t acknowledgements = 0;
   while (!written.empty())
   {
      size_t length = PacketLength(written);
      if (length == 0)
      {
         length = AcknowledgementLength(written);
         acknowledgements++;
      }
      if (length == 0)
         abort();
      written.erase(0, length);
   }
   if (acknowledgements > messagesBegun)
      abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static std::vector<std::wstring> queues = Prepare();
   int pair[2];
   if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
      abort();
   size_t sent = 0;
   while (sent < size)
   {
      ssize_t written = send(pair[0], data + sent, size - sent, MSG_NOSIGNAL);
      if (written <= 0)
         abort();
      sent += static_cast<size_t>(written);
   }
   shutdown(pair[0], SHUT_WR);
   NtcbDeviceSession session(pair[1], InetAddress::LOOPBACK);
   session.readLoop();
   CheckReplies(Drain(pair[0]), static_cast<size_t>(std::count(data, data + size, '~')));
   close(pair[0]);
   WaitForRecords(queues);
   CollectFuzzOutput();
   return 0;
}
