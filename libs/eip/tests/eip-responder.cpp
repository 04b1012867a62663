// The tests' EtherNet/IP device: List Identity, sessions and Get_Attribute_Single answered
// from canned values, with replies rewritten by tampers or withheld when silent.
#include "eip-responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{
// Bytes 2-3 hold the data length, 4-7 the session and 8-11 the status. The size is fixed, so serve
// can read a header before it knows how much data follows.
constexpr size_t HEADER_SIZE = 24;

void PutUInt16(std::vector<uint8_t> &out, uint16_t value)
{
   out.push_back(static_cast<uint8_t>(value));
   out.push_back(static_cast<uint8_t>(value >> 8));
}

// Low half first, so 0x2A000001 goes out as 01 00 00 2A.
void PutUInt32(std::vector<uint8_t> &out, uint32_t value)
{
   PutUInt16(out, static_cast<uint16_t>(value));
   PutUInt16(out, static_cast<uint16_t>(value >> 16));
}

uint16_t GetUInt16(const uint8_t *p)
{
   return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetUInt32(const uint8_t *p)
{
   // The upper half is widened to unsigned before the shift, because shifting a promoted 16-bit
   // value by 16 could overflow a signed int.
   return GetUInt16(p) | (static_cast<uint32_t>(GetUInt16(p + 2)) << 16);
}

// TCP may deliver a frame in pieces, so this loops until size bytes have come. End of stream and
// errors both give false, and a size of 0 succeeds without touching the socket.
bool ReadFully(int s, uint8_t *buffer, size_t size)
{
   size_t received = 0;
   while (received < size)
   {
      ssize_t rc = recv(s, buffer + received, size - received, 0);
      if (rc <= 0)
         return false;
      received += static_cast<size_t>(rc);
   }
   return true;
}

// The request's header with the reply's length, session and status; the
// sender context and options are echoed.
std::vector<uint8_t> Frame(const uint8_t *requestHeader, uint32_t session, uint32_t status, const std::vector<uint8_t> &data)
{
   std::vector<uint8_t> frame(requestHeader, requestHeader + HEADER_SIZE);
   frame[2] = static_cast<uint8_t>(data.size());
   frame[3] = static_cast<uint8_t>(data.size() >> 8);
   for (int b = 0; b < 4; b++)
   {
      frame[4 + b] = static_cast<uint8_t>(session >> (8 * b));
      frame[8 + b] = static_cast<uint8_t>(status >> (8 * b));
   }
   frame.insert(frame.end(), data.begin(), data.end());
   return frame;
}

// Class, instance and attribute of a request path of logical segments;
// false for any other segment.
bool ParsePath(const uint8_t *path, size_t size, uint32_t *ids)
{
   // Segments may come in any order, but all three kinds must appear; a path with only class and
   // instance is refused.
   bool seen[3] = {};
   size_t pos = 0;
   while (pos < size)
   {
      uint8_t segment = path[pos];
      // Bits 2-4 select the slot in ids: 0 class, 1 instance, 2 attribute. Any other type gives
      // -1, which must be refused before it is used as an index.
      int kind = ((segment & 0x1C) == 0x00) ? 0 : ((segment & 0x1C) == 0x04) ? 1 : ((segment & 0x1C) == 0x10) ? 2 : -1;
      int format = segment & 0x03;
      // Whole segment length: type byte and value for 8 bits, or type byte, pad byte and a 2 or 4
      // byte value. 25 00 34 12 is 4 bytes long and means instance 0x1234.
      size_t width = (format == 0) ? 2 : (format == 1) ? 4 : 6;
      // The width check must precede the reads below, which would otherwise run past the end of a
      // truncated path.
      if (((segment & 0xE0) != 0x20) || (kind < 0) || (format == 3) || (pos + width > size))
         return false;
      ids[kind] = (format == 0) ? path[pos + 1] : (format == 1) ? GetUInt16(path + pos + 2) : GetUInt32(path + pos + 2);
      seen[kind] = true;
      pos += width;
   }
   return seen[0] && seen[1] && seen[2];
}
} // namespace

EipResponder::~EipResponder()
{
   stop();
}

// Leaves m_listener at -1 on a failed bind, listen or getsockname, so a later stop has nothing to
// do.
bool EipResponder::start(uint32_t address)
{
   m_listener = socket(AF_INET, SOCK_STREAM, 0);
   if (m_listener < 0)
      return false;
   int on = 1;
   setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
   sockaddr_in sa = {};
   sa.sin_family = AF_INET;
   sa.sin_addr.s_addr = htonl(address);
   // sa was zeroed and its port left at 0, which makes the system pick a free port; getsockname
   // then reads back the one chosen.
   socklen_t length = sizeof(sa);
   if ((bind(m_listener, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)) != 0) || (listen(m_listener, 16) != 0) ||
       (getsockname(m_listener, reinterpret_cast<sockaddr *>(&sa), &length) != 0))
   {
      close(m_listener);
      m_listener = -1;
      return false;
   }
   m_port = ntohs(sa.sin_port);
   m_acceptor = std::thread(&EipResponder::acceptConnections, this);
   return true;
}

// A second call returns at once, so the destructor may follow an explicit stop. The order matters:
// the acceptor ends first, after which no connection or worker can be added behind the loop below.
void EipResponder::stop()
{
   if (m_listener < 0)
      return;
   // Wakes the acceptor out of its blocking accept. The descriptor is closed only after the join,
   // so its number cannot be reused while that thread still holds it.
   shutdown(m_listener, SHUT_RDWR);
   m_acceptor.join();
   close(m_listener);
   m_listener = -1;
   std::vector<std::thread> workers;
   {
      std::lock_guard<std::mutex> guard(m_lock);
      // Makes a blocked recv return, which ends the worker's loop in serve.
      for (int s : m_connections)
         shutdown(s, SHUT_RDWR);
      workers.swap(m_workers);
   }
   // Joined without m_lock, because each worker needs that lock in dropConnection before it can
   // finish.
   for (std::thread &worker : workers)
      worker.join();
}

void EipResponder::acceptConnections()
{
   while (true)
   {
      int s = accept(m_listener, nullptr, nullptr);
      if (s < 0)
         return;
      // Held until the worker is stored. The socket is listed before its thread starts, so
      // dropConnection can count on finding it.
      std::lock_guard<std::mutex> guard(m_lock);
      m_accepted++;
      m_connections.push_back(s);
      m_workers.emplace_back(&EipResponder::serve, this, s);
   }
}

void EipResponder::dropConnection(int s)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_connections.erase(std::find(m_connections.begin(), m_connections.end(), s));
   // Closed under the lock together with its removal from the list, so stop never shuts down a
   // number that has been reused.
   close(s);
   m_changed.notify_all();
}

// Reads one request at a time, has answer build the reply, then lets a tamper rewrite it before
// sending. The session handle lives in this thread and is lost with the connection.
void EipResponder::serve(int s)
{
   uint32_t session = 0;
   uint8_t header[HEADER_SIZE];
   while (ReadFully(s, header, sizeof(header)))
   {
      std::vector<uint8_t> data(GetUInt16(header + 2));
      if (!ReadFully(s, data.data(), data.size()))
         break;
      uint16_t command = GetUInt16(header);
      std::vector<uint8_t> reply = answer(command, GetUInt32(header + 4), header, data, &session);
      EipReplyTamper tamper;
      {
         std::lock_guard<std::mutex> guard(m_lock);
         // Tested after answer has run, so a silent responder still registers sessions and counts
         // them.
         if (m_silent)
            continue;
         auto found = m_tampers.find(command);
         if (found != m_tampers.end())
            tamper = found->second;
      }
      // Works on a copy taken under the lock and runs outside it, so a tamper may call the
      // responder's own methods without deadlock.
      if (tamper)
         tamper(reply);
      // MSG_NOSIGNAL turns a write to a closed peer into an error here instead of a SIGPIPE that
      // would end the test process.
      if (!reply.empty() && (send(s, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())))
         break;
      if (tamper || (command == 0x0066))
         break;
   }
   dropConnection(s);
}

// Holds m_lock throughout. The mutex is not recursive, so identityItem and attributeReply rely on
// this lock and must not take it themselves.
std::vector<uint8_t> EipResponder::answer(uint16_t command, uint32_t session, const uint8_t *header, const std::vector<uint8_t> &data,
                                          uint32_t *sessionOfConnection)
{
   std::lock_guard<std::mutex> guard(m_lock);
   switch (command)
   {
   case 0x0063: // List Identity
   {
      std::vector<uint8_t> reply;
      PutUInt16(reply, 1);
      std::vector<uint8_t> item = identityItem();
      reply.insert(reply.end(), item.begin(), item.end());
      return Frame(header, 0, 0, reply);
   }
   case 0x0065: // RegisterSession
      // Four bytes: the protocol version, which must be 1, and the options. Otherwise status
      // 0x0069 goes back with the request's data.
      if ((data.size() != 4) || (GetUInt16(data.data()) != 1))
         return Frame(header, 0, 0x0069, data);
      m_registered++;
      *sessionOfConnection = m_nextSession++;
      return Frame(header, *sessionOfConnection, 0, data);
   case 0x0066: // UnRegisterSession
      if ((session != 0) && (session == *sessionOfConnection))
         m_unregistered++;
      m_changed.notify_all();
      return std::vector<uint8_t>();
   case 0x006F: // SendRRData
      // A handle is good only on the connection that registered it. Before registration the stored
      // handle is 0, hence the separate test for 0.
      if ((session == 0) || (session != *sessionOfConnection))
         return Frame(header, session, 0x0064, std::vector<uint8_t>());
      return Frame(header, session, 0, attributeReply(data));
   default:
      return Frame(header, session, 0x0001, std::vector<uint8_t>());
   }
}

std::vector<uint8_t> EipResponder::identityItem()
{
   const EipResponderIdentity &id = m_identity;
   std::vector<uint8_t> body;
   PutUInt16(body, 1); // encapsulation protocol version
   // The socket address is big-endian, unlike the other numbers of the item, so it is copied as
   // raw network-order bytes: port 44818 goes out as AF 12.
   uint16_t family = htons(AF_INET), port = htons(id.port);
   uint32_t address = htonl(id.address);
   body.insert(body.end(), reinterpret_cast<uint8_t *>(&family), reinterpret_cast<uint8_t *>(&family) + 2);
   body.insert(body.end(), reinterpret_cast<uint8_t *>(&port), reinterpret_cast<uint8_t *>(&port) + 2);
   body.insert(body.end(), reinterpret_cast<uint8_t *>(&address), reinterpret_cast<uint8_t *>(&address) + 4);
   body.insert(body.end(), 8, 0);
   PutUInt16(body, id.vendor);
   PutUInt16(body, id.deviceType);
   PutUInt16(body, id.productCode);
   body.push_back(id.revisionMajor);
   body.push_back(id.revisionMinor);
   PutUInt16(body, id.status);
   PutUInt32(body, id.serialNumber);
   body.push_back(static_cast<uint8_t>(id.productName.size()));
   body.insert(body.end(), id.productName.begin(), id.productName.end());
   body.push_back(id.state);
   std::vector<uint8_t> item;
   PutUInt16(item, 0x000C);
   PutUInt16(item, static_cast<uint16_t>(body.size()));
   item.insert(item.end(), body.begin(), body.end());
   return item;
}

// The CPF items of the reply: a null address item and the unconnected
// data item with the CIP reply.
std::vector<uint8_t> EipResponder::attributeReply(const std::vector<uint8_t> &data)
{
   uint8_t service = 0;
   // Stands for any request whose items or path cannot be parsed; the branches below replace it
   // once more is known.
   uint8_t generalStatus = 0x04;
   std::vector<uint8_t> value;
   // Interface handle, time-out, item count, the null address item, then
   // the unconnected data item's type and length.
   if ((data.size() >= 16) && (GetUInt16(data.data() + 12) == 0x00B2) && (GetUInt16(data.data() + 14) + 16u <= data.size()))
   {
      const uint8_t *cip = data.data() + 16;
      size_t cipSize = GetUInt16(data.data() + 14);
      uint32_t ids[3];
      service = (cipSize > 0) ? cip[0] : 0;
      if (service != 0x0E)
         generalStatus = 0x08;
      else if ((cipSize >= 2) && (2 + cip[1] * 2u <= cipSize) && ParsePath(cip + 2, cip[1] * 2u, ids))
      {
         Path path(ids[0], ids[1], ids[2]);
         auto status = m_statuses.find(path);
         auto found = m_values.find(path);
         // A canned status wins over a canned value for the same path.
         if (status != m_statuses.end())
            generalStatus = status->second;
         else if (found != m_values.end())
         {
            generalStatus = 0;
            value = found->second;
         }
         else
            generalStatus = 0x16;
      }
   }
   // Service with the reply bit (0x0E becomes 0x8E), reserved byte, general status and no extended
   // status words. The value stays empty on an error.
   std::vector<uint8_t> cipReply = {static_cast<uint8_t>(service | 0x80), 0, generalStatus, 0};
   cipReply.insert(cipReply.end(), value.begin(), value.end());
   std::vector<uint8_t> reply;
   PutUInt32(reply, 0);
   PutUInt16(reply, 0);
   PutUInt16(reply, 2);
   PutUInt16(reply, 0x0000);
   PutUInt16(reply, 0);
   PutUInt16(reply, 0x00B2);
   PutUInt16(reply, static_cast<uint16_t>(cipReply.size()));
   reply.insert(reply.end(), cipReply.begin(), cipReply.end());
   return reply;
}

void EipResponder::setIdentity(const EipResponderIdentity &identity)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_identity = identity;
}

void EipResponder::setAttribute(uint32_t classId, uint32_t instance, uint32_t attribute, std::vector<uint8_t> value)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_values[Path(classId, instance, attribute)] = std::move(value);
}

void EipResponder::setAttributeStatus(uint32_t classId, uint32_t instance, uint32_t attribute, uint8_t generalStatus)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_statuses[Path(classId, instance, attribute)] = generalStatus;
}

void EipResponder::setTamper(uint16_t command, EipReplyTamper tamper)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_tampers[command] = std::move(tamper);
}

void EipResponder::clearTampers()
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_tampers.clear();
}

void EipResponder::setSilent(bool silent)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_silent = silent;
}

int EipResponder::connectionCount()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_accepted;
}

int EipResponder::registeredSessions()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_registered;
}

int EipResponder::unregisteredSessions()
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_unregistered;
}

bool EipResponder::waitUntilNoConnections(uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(m_lock);
   // The predicate is also tested before waiting, so this returns true at once when nothing is
   // open. dropConnection wakes it after each removal.
   return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_connections.empty(); });
}
