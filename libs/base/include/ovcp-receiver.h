// Message receivers: read OVCP messages from a byte stream (a plain socket, a
// byte channel or, in ovcp-tls-receiver.h, a TLS session), one whole message
// at a time, decrypting frames of an encrypted session.
//
// A receiver buffers what it reads; one read may bring several messages,
// which later calls return without touching the channel. The buffer starts at
// the initial size and grows up to the maximum, which bounds the size of one
// message: a larger message is refused (MSGRECV_MESSAGE_TOO_LARGE) before any
// of it is stored. After a framing error (too large, a size word below the
// header size or off the 8-byte grid) the stream cannot be resynchronised, so every further call
// returns the same result. Messages whose size is not a multiple of 8 are
// refused as malformed: every sender pads to that boundary.
//
// With an encryption context set, only encrypted frames are accepted: a plain
// message is refused (MSGRECV_DECRYPTION_FAILURE) like a tampered frame. The
// key holder therefore sets the context only after it has read the peer's
// plain CMD_SESSION_KEY answer.
//
// A compressed message is refused (MSGRECV_PROTOCOL_ERROR) until the holder
// accepts them, which it does once its peer was told it may compress; then
// its inflated size is bounded by the maximum size of a message, as a plain
// one is.
//
// A long plain message is decoded as its bytes come in, between reads, so
// that its decoding overlaps its transfer; the result is the same.
//
// Thread-safety: one thread reads from a receiver at a time. The encryption
// context may be set from another thread.
#pragma once

#include "ovcp.h"
#include "ovmutex.h"
#include <atomic>
#include <memory>

class AbstractCommChannel;
class OVCPEncryptionContext;

enum MessageReceiverResult
{
   MSGRECV_SUCCESS = 0,
   MSGRECV_CLOSED = 1,
   MSGRECV_TIMEOUT = 2,
   MSGRECV_COMM_FAILURE = 3,
   MSGRECV_DECRYPTION_FAILURE = 4, // the frame was dropped; reading may go on
   MSGRECV_PROTOCOL_ERROR = 5,
   MSGRECV_WANT_READ = 6,  // no complete message yet; wait for the channel to become readable
   MSGRECV_WANT_WRITE = 7, // no complete message yet; the TLS layer waits for the channel to become writable
   MSGRECV_MESSAGE_TOO_LARGE = 8
};

class AbstractMessageReceiver
{
   uint8_t *m_buffer;
   size_t m_capacity;
   size_t m_initialSize;
   size_t m_maxSize;
   size_t m_dataStart = 0;
   size_t m_dataEnd = 0;
   uint64_t m_bytesReceived = 0;
   MessageReceiverResult m_framingError = MSGRECV_SUCCESS;
   FastMutex m_contextLock;
   std::shared_ptr<OVCPEncryptionContext> m_encryptionContext;
   std::atomic<bool> m_compressionAccepted{false};
   // The message at the front of the buffer, decoded as it arrives when it
   // is long and plain.
   OVCPArrivingMessage m_arriving;

   OVCPMessage *extractMessage(MessageReceiverResult *result, size_t *needed);
   OVCPMessage *decodeFrame(const OVCP_MESSAGE *frame, size_t size, MessageReceiverResult *result);
   // 0 while compressed messages are refused.
   size_t maxInflatedSize() const;
   void decodeArriving(const OVCP_MESSAGE *frame, size_t size, size_t available);
   OVCPMessage *finishArriving(const OVCP_MESSAGE *frame, MessageReceiverResult *result);
   bool makeRoom(size_t needed);

protected:
   // Reads at most size bytes into buffer, waiting at most timeout ms
   // (INFINITE: no limit). Returns the number of bytes read, or 0 with
   // *result set to MSGRECV_CLOSED, MSGRECV_TIMEOUT, MSGRECV_COMM_FAILURE,
   // MSGRECV_WANT_READ or MSGRECV_WANT_WRITE.
   virtual size_t readBytes(uint8_t *buffer, size_t size, uint32_t timeout, MessageReceiverResult *result) = 0;

   // Milliseconds left of timeout since start (a monotonicMs() reading).
   static int64_t monotonicMs();
   static uint32_t remainingTime(uint32_t timeout, int64_t start);

public:
   AbstractMessageReceiver(size_t initialSize, size_t maxSize);
   virtual ~AbstractMessageReceiver();
   AbstractMessageReceiver(const AbstractMessageReceiver &) = delete;
   AbstractMessageReceiver &operator=(const AbstractMessageReceiver &) = delete;

   // Next message, owned by the caller, or null with the reason in *result.
   // allowChannelRead false takes only messages already buffered
   // (MSGRECV_WANT_READ when none is). With timeout 0 the channel is read
   // without waiting and an incomplete message gives MSGRECV_WANT_READ or
   // MSGRECV_WANT_WRITE; with a longer timeout an incomplete message gives
   // MSGRECV_TIMEOUT when the time is up.
   OVCPMessage *readMessage(uint32_t timeout, MessageReceiverResult *result, bool allowChannelRead = true);

   // May be called from another thread than the reader's.
   void acceptCompressedMessages(bool accept) { m_compressionAccepted = accept; }

   void setEncryptionContext(std::shared_ptr<OVCPEncryptionContext> context);
   std::shared_ptr<OVCPEncryptionContext> getEncryptionContext();

   // Bytes read from the channel so far.
   uint64_t getBytesReceived() const { return m_bytesReceived; }

   static const wchar_t *resultToText(MessageReceiverResult result);
};

// Receiver on a connected socket (not owned; the caller closes it).
class SocketMessageReceiver : public AbstractMessageReceiver
{
   int m_socket;

protected:
   size_t readBytes(uint8_t *buffer, size_t size, uint32_t timeout, MessageReceiverResult *result) override;

public:
   SocketMessageReceiver(int socket, size_t initialSize, size_t maxSize);
};

// Receiver on a byte channel, which the caller keeps open and alive while
// the receiver reads it.
class CommChannelMessageReceiver : public AbstractMessageReceiver
{
   std::shared_ptr<AbstractCommChannel> m_channel;

protected:
   size_t readBytes(uint8_t *buffer, size_t size, uint32_t timeout, MessageReceiverResult *result) override;

public:
   CommChannelMessageReceiver(std::shared_ptr<AbstractCommChannel> channel, size_t initialSize, size_t maxSize);
};
