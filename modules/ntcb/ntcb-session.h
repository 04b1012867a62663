// One terminal's connection: its read thread scans the byte stream for NTCB
// packets (the handshake that binds the mobile device, the FLEX negotiation
// that fixes the record layout) and for FLEX telemetry messages, which it
// acknowledges once their records are queued.
//
// Thread-safety: the session's own fields belong to its read thread; other
// threads only read the device, the peer address and the time of the accept
// (the console and the listener, under the registry's lock) and disconnect
// the connection, which ends the read thread at its next read.
#pragma once

#include "telemetry-record.h"

#include <ovinetaddr.h>
#include <ovsocket-connection.h>
#include <ovtime.h>

#include <memory>
#include <mutex>
#include <string>

class MobileDevice;

// Every read of a session waits at most this long; an idle terminal is
// dropped after it. Tests shorten it.
uint32_t NtcbReadTimeoutMs();
void SetNtcbReadTimeoutMs(uint32_t timeoutMs);
// How long after its connection a session may go without a handshake that
// binds its device; it is dropped then, whatever bytes it sent. Tests
// change it.
uint32_t NtcbHandshakeTimeoutMs();
void SetNtcbHandshakeTimeoutMs(uint32_t timeoutMs);

class NtcbDeviceSession
{
 public:
   NtcbDeviceSession(SOCKET s, const InetAddress &peer) : m_connection(s), m_peer(peer), m_connectedAt(GetMonotonicClockTime()) {}

   int32_t getId() const { return m_id; }
   void setId(int32_t id) { m_id = id; }
   const InetAddress &getPeerAddress() const { return m_peer; }
   // Monotonic milliseconds of the connection's accept.
   int64_t getConnectedAt() const { return m_connectedAt; }
   // The bound device's name, or empty text.
   std::wstring getDeviceName() const;
   // Whether a handshake has bound a device.
   bool hasDevice() const;
   void disconnect() { m_connection.disconnect(); }

   // The read thread's body; it ends by unregistering the session.
   void readLoop();

 private:
   void debug(int level, const wchar_t *format, ...);
   bool read(void *buffer, size_t size) { return m_connection.readFully(buffer, size, readTimeoutMs()); }
   uint32_t readTimeoutMs() const;
   void processNtcbPacket();
   void processNtcbMessage(const uint8_t *data, size_t size);
   void processHandshake(const uint8_t *data, size_t size);
   void processFlexNegotiation(const uint8_t *data, size_t size);
   void sendNtcbMessage(const uint8_t *data, uint16_t size);

   void bindDevice(const std::shared_ptr<MobileDevice> &device);
   void processFlexMessage();
   bool readTelemetryRecord(bool archived);
   bool finishFlexMessage(const std::string &acknowledgement);

   SocketConnection m_connection;
   InetAddress m_peer;
   int64_t m_connectedAt;
   int32_t m_id = -1;
   // Written by the read thread under m_deviceLock, read by the console
   // and the listener under it.
   std::shared_ptr<MobileDevice> m_device;
   mutable std::mutex m_deviceLock;
   uint32_t m_senderId = 0;
   uint32_t m_receiverId = 0;
   int32_t m_protocolVersion = 0;
   int32_t m_structureVersion = 0;
   uint8_t m_fieldCount = 0;
   uint8_t m_fieldMask[FLEX_MASK_SIZE] = {};
};
