// A terminal session's read loop and its NTCB messages: the handshake that
// binds the mobile device and the FLEX negotiation (ntcb-session.h).
#include "ntcb-log-tags.h"
#include "ntcb-session.h"

#include "ntcb-registry.h"

#include <ovcore-classes-lookups.h>
#include <ovcore-classes-mobiledevice.h>

#include <ovlog.h>
#include <ovtext.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace
{
const char HANDSHAKE[] = "*>S:";
const char NEGOTIATION[] = "*>FLEX";
constexpr uint8_t FLEX_PROTOCOL_CODE = 0xB0;
constexpr int HIGHEST_FLEX_VERSION = 30;
constexpr size_t MAX_DEVICE_ID_LENGTH = 31;
// Atomic because a setter can run on another thread while sessions read the value. Each read asks
// for its timeout anew, so a change takes effect at a session's next read. Relaxed order is
// enough, since no other data is published through these values.
std::atomic<uint32_t> s_readTimeoutMs{NTCB_READ_TIMEOUT_MS};
std::atomic<uint32_t> s_handshakeTimeoutMs{NTCB_HANDSHAKE_TIMEOUT_MS};

// The size is compared first, so a message shorter than the prefix fails without memcmp reaching
// past its end.
bool StartsWith(const uint8_t *data, size_t size, const char *prefix)
{
   size_t length = strlen(prefix);
   return size >= length && memcmp(data, prefix, length) == 0;
}

// Writes the highest bit of a byte first, so that a digit's position is its field's number: the
// bytes 22 68 give "00100010 01101000", which announces fields 3, 7, 10, 11 and 13.
std::wstring FieldMapText(const uint8_t *mask, size_t bytes)
{
   std::wstring text;
   for (size_t i = 0; i < bytes; i++)
   {
      if (i > 0)
         text.push_back(L' ');
      for (int bit = 7; bit >= 0; bit--)
         text.push_back((mask[i] >> bit) & 1 ? L'1' : L'0');
   }
   return text;
}
} // namespace

uint32_t NtcbReadTimeoutMs()
{
   return s_readTimeoutMs.load(std::memory_order_relaxed);
}

void SetNtcbReadTimeoutMs(uint32_t timeoutMs)
{
   s_readTimeoutMs.store(timeoutMs, std::memory_order_relaxed);
}

uint32_t NtcbHandshakeTimeoutMs()
{
   return s_handshakeTimeoutMs.load(std::memory_order_relaxed);
}

void SetNtcbHandshakeTimeoutMs(uint32_t timeoutMs)
{
   s_handshakeTimeoutMs.store(timeoutMs, std::memory_order_relaxed);
}

// The deadline is the accept's, not each read's, so that bytes trickled in
// one at a time do not keep a session without a device.
uint32_t NtcbDeviceSession::readTimeoutMs() const
{
   uint32_t timeout = NtcbReadTimeoutMs();
   // No lock here: this runs on the read thread, the one thread that writes m_device.
   if (m_device != nullptr)
      return timeout;
   int64_t left = m_connectedAt + NtcbHandshakeTimeoutMs() - GetMonotonicClockTime();
   // With a limit of 5000 ms, a session accepted at 1000 has 2000 ms left at 4000. Past the
   // deadline the difference is negative and becomes 0; cast as it is, it would turn into a huge
   // unsigned wait.
   return static_cast<uint32_t>(std::clamp<int64_t>(left, 0, timeout));
}

bool NtcbDeviceSession::hasDevice() const
{
   std::lock_guard<std::mutex> lock(m_deviceLock);
   return m_device != nullptr;
}

std::wstring NtcbDeviceSession::getDeviceName() const
{
   // The returned text is built before the lock is released, so the caller does not depend on the
   // device staying bound.
   std::lock_guard<std::mutex> lock(m_deviceLock);
   return m_device != nullptr ? m_device->getName() : L"";
}

void NtcbDeviceSession::bindDevice(const std::shared_ptr<MobileDevice> &device)
{
   std::lock_guard<std::mutex> lock(m_deviceLock);
   m_device = device;
}

void NtcbDeviceSession::debug(int level, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   ovlog_debug_tag_object2(NTCB_SESSION_TAG, static_cast<uint32_t>(m_id), level, format, args);
   va_end(args);
}

void NtcbDeviceSession::readLoop()
{
   debug(3, L"Read thread started");
   while (true)
   {
      uint8_t byte;
      if (!read(&byte, 1))
      {
         debug(3, L"Socket read error");
         break;
      }
      // Bytes that start neither kind of message are dropped one at a time, which is how the
      // stream finds its place again after a broken packet.
      if (byte == '~')
      {
         if (m_device == nullptr)
         {
            debug(4, L"FLEX message from unregistered device");
            break;
         }
         processFlexMessage();
      }
      else if (byte == '@')
      {
         // A packet's failure is not reported back. When the connection is gone, the next one-byte
         // read fails and ends the loop.
         processNtcbPacket();
      }
   }
   m_connection.disconnect();
   debug(3, L"Read thread stopped");
   UnregisterNtcbSession(*this);
}

void NtcbDeviceSession::processNtcbPacket()
{
   // readLoop has consumed the '@' already. It is put back because both the preamble comparison
   // and the header checksum cover it.
   uint8_t header[NTCB_HEADER_SIZE] = {'@'};
   if (!read(header + 1, NTCB_HEADER_SIZE - 1))
   {
      debug(6, L"Cannot read NTCB header");
      return;
   }
   NtcbHeader parsed;
   switch (ParseNtcbHeader(header, &parsed))
   {
      case NtcbHeaderCheck::BadPreamble:
         debug(6, L"Invalid NTCB header (invalid preamble)");
         return;
      case NtcbHeaderCheck::BadChecksum:
         debug(6, L"Invalid NTCB header (invalid header checksum)");
         return;
      case NtcbHeaderCheck::Valid:
         break;
   }
   // Kept for sendNtcbMessage, which addresses the reply with them, so they must be set before the
   // message is processed.
   m_senderId = parsed.senderId;
   m_receiverId = parsed.receiverId;
   if (parsed.dataLength == 0)
   {
      debug(5, L"Received NTCB packet %d -> %d, %d data bytes", m_senderId, m_receiverId, 0);
      return;
   }
   std::vector<uint8_t> data(parsed.dataLength);
   if (!read(data.data(), data.size()))
   {
      debug(6, L"Cannot read NTCB packet data");
      return;
   }
   // The data has been consumed by now, so after a mismatch the scan resumes just behind this
   // packet.
   if (XorBytes(data.data(), data.size()) != parsed.dataChecksum)
   {
      debug(6, L"Invalid NTCB packet (invalid data checksum)");
      return;
   }
   debug(5, L"Received NTCB packet %d -> %d, %d data bytes", m_senderId, m_receiverId, static_cast<int>(data.size()));
   processNtcbMessage(data.data(), data.size());
}

void NtcbDeviceSession::processNtcbMessage(const uint8_t *data, size_t size)
{
   // The hexadecimal text takes two characters a byte and a terminator, and is built only when
   // level 8 is logged.
   if (ovlog_get_debug_level_tag(NTCB_SESSION_TAG) > 7)
   {
      std::vector<wchar_t> hex(size * 2 + 1);
      debug(8, L"NTCB message data: %ls", BinToStrW(data, size, hex.data()));
   }
   // Five bytes are the handshake's prefix and at least one character of the identifier. A
   // negotiation needs ten: the six of its prefix, the protocol code, two versions and the field
   // count.
   if (size < 5)
      return;
   if (StartsWith(data, size, HANDSHAKE))
      processHandshake(data, size);
   else if (size >= 10 && StartsWith(data, size, NEGOTIATION))
      processFlexNegotiation(data, size);
}

void NtcbDeviceSession::processHandshake(const uint8_t *data, size_t size)
{
   size_t offset = strlen(HANDSHAKE);
   size_t length = std::min(size - offset, MAX_DEVICE_ID_LENGTH);
   std::wstring deviceId;
   for (size_t i = 0; i < length; i++)
      deviceId.push_back(static_cast<wchar_t>(data[offset + i]));
   debug(4, L"Handshake from device %ls", deviceId.c_str());
   std::shared_ptr<MobileDevice> device = deviceId.empty() ? nullptr : FindMobileDeviceByDeviceID(deviceId.c_str());
   // Bound before the check, so a later handshake with an unknown identifier also removes the
   // device bound earlier.
   bindDevice(device);
   if (device == nullptr)
   {
      debug(4, L"Cannot find mobile device object with ID %ls", deviceId.c_str());
      m_connection.disconnect();
      return;
   }
   debug(4, L"Found mobile device object %ls [%u]", device->getName(), device->getId());
   sendNtcbMessage(reinterpret_cast<const uint8_t *>("*<S"), 3);
}

void NtcbDeviceSession::processFlexNegotiation(const uint8_t *data, size_t size)
{
   if (data[6] != FLEX_PROTOCOL_CODE)
   {
      debug(4, L"Invalid FLEX protocol code received from device");
      return;
   }
   m_protocolVersion = data[7];
   m_structureVersion = data[8];
   m_fieldCount = data[9];
   // Mask bytes rounded up: 13 fields need (13 + 7) / 8 = 2.
   size_t needed = (m_fieldCount + 7) / 8;
   // What follows the ten fixed bytes, limited to what m_fieldMask can hold.
   size_t offered = std::min<size_t>(size - 10, FLEX_MASK_SIZE);
   size_t used = needed;
   if (offered < needed)
   {
      // A count of 20 needs three mask bytes; if two came, the count drops to 16, so that no field
      // is expected without a mask bit that was sent.
      if (offered * 8 < m_fieldCount)
         m_fieldCount = static_cast<uint8_t>(offered * 8);
      debug(4, L"Truncated FLEX field mask in handshake (field count limited to %d)", m_fieldCount);
      used = offered;
   }
   // Cleared first, because a second negotiation with a shorter mask would otherwise leave bits of
   // the previous one behind.
   memset(m_fieldMask, 0, sizeof(m_fieldMask));
   memcpy(m_fieldMask, data + 10, used);

   debug(4, L"Device requested FLEX version: protocol = %d.%d, structure = %d.%d", m_protocolVersion / 10, m_protocolVersion % 10,
         m_structureVersion / 10, m_structureVersion % 10);
   // Versions are tenths: a request of 45 (4.5) is answered with 30 (3.0), while 20 stays 2.0.
   m_protocolVersion = std::min(m_protocolVersion, HIGHEST_FLEX_VERSION);
   m_structureVersion = std::min(m_structureVersion, HIGHEST_FLEX_VERSION);
   debug(4, L"Server offer for FLEX version: protocol = %d.%d, structure = %d.%d", m_protocolVersion / 10, m_protocolVersion % 10,
         m_structureVersion / 10, m_structureVersion % 10);
   uint8_t reply[9] = {'*', '<', 'F', 'L', 'E', 'X', FLEX_PROTOCOL_CODE, static_cast<uint8_t>(m_protocolVersion),
                       static_cast<uint8_t>(m_structureVersion)};
   sendNtcbMessage(reply, sizeof(reply));
   debug(4, L"Telemetry field map: %ls", FieldMapText(m_fieldMask, used).c_str());
}

// Answers the packet received last. The header carries the length and checksum of the data, so
// both writes must use the same bytes, header first.
void NtcbDeviceSession::sendNtcbMessage(const uint8_t *data, uint16_t size)
{
   // The reply goes back to whoever wrote, so the two identifiers swap.
   std::string header = BuildNtcbHeader(m_senderId, m_receiverId, data, size);
   m_connection.write(header.data(), header.size());
   m_connection.write(reinterpret_cast<const char *>(data), size);
}
