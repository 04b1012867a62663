// What the test client and the minimal server share on the wire: the
// receivers' sizes, the send time-out and the send of one message under a
// connection's send lock.
#pragma once

#include <ovcp-crypto.h>
#include <ovcp.h>
#include <ovmutex.h>
#include <ovsocket.h>

#include <memory>

constexpr uint32_t OVCP_TEST_SEND_TIMEOUT_MS = 5000;
constexpr size_t OVCP_TEST_RECEIVE_BUFFER_SIZE = 65536;
// The server's default limit of one message.
constexpr size_t OVCP_TEST_MAX_MESSAGE_SIZE = 4 * 1048576;

// Encrypted when the connection has a context. The lock (also guarding the
// context) keeps the frame order: a frame encrypted before another leaves
// before it.
inline bool SendRawUnderLock(SOCKET s, const OVCP_MESSAGE *raw, Mutex &lock, const std::shared_ptr<OVCPEncryptionContext> &context)
{
   lock.lock();
   bool sent = SendOVCPMessage(s, raw, context.get(), nullptr, OVCP_TEST_SEND_TIMEOUT_MS);
   lock.unlock();
   return sent;
}

inline bool SendUnderLock(SOCKET s, const OVCPMessage &msg, Mutex &lock, const std::shared_ptr<OVCPEncryptionContext> &context)
{
   OVCP_MESSAGE *raw = msg.serialize(false);
   if (raw == nullptr)
      return false;
   bool sent = SendRawUnderLock(s, raw, lock, context);
   MemFree(raw);
   return sent;
}
