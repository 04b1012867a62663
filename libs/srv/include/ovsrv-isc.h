// Client end of an inter-server connection: a TCP connection to another
// server's inter-server listener that agrees on the message protocol
// version, encrypts the channel when it can or must, asks for a service by
// number and then carries request and reply messages.
//
// A receiver thread is the only reader of the socket. Replies wait in a queue
// until their requester takes them by code and request id; messages a
// subclass claims in onMessage never reach the queue.
//
// Thread-safety: requests may come from several threads at once. Request ids
// are taken atomically, writes are serialised by the write lock, and the
// socket lock guards the connection, the connected flag, the receiver and
// the encryption context against the receiver thread's clean-up. Senders
// hold their own reference to the connection, so its descriptor cannot be
// closed (and reused) under a write in progress.
//
// The receiver thread calls the virtual operations, so a subclass that
// overrides them ends that thread in its own destructor (disconnect, then
// join m_receiverThread) before its part of the object goes.
#pragma once

#include <ovcommchannel.h>
#include <ovcp-receiver.h>
#include <ovinetaddr.h>
#include <ovmsgwq.h>
#include <ovmutex.h>
#include <ovthread.h>

#include <atomic>
#include <cstdint>
#include <memory>

typedef struct evp_pkey_st EVP_PKEY;
class OVCPEncryptionContext;

// Results of the operations and of the peer's replies (VID_RCC). The
// numbers are shared with the peer and must never change.
// clang-format off
#define ISC_ERROR_CODES(X) \
   X(ISC_ERR_SUCCESS, 0, L"Success") \
   X(ISC_ERR_UNKNOWN_SERVICE, 1, L"Unknown service") \
   X(ISC_ERR_REQUEST_OUT_OF_STATE, 2, L"Request out of state") \
   X(ISC_ERR_SERVICE_DISABLED, 3, L"Service disabled") \
   X(ISC_ERR_ENCRYPTION_REQUIRED, 4, L"Encryption required") \
   X(ISC_ERR_CONNECTION_BROKEN, 5, L"Connection broken") \
   X(ISC_ERR_ALREADY_CONNECTED, 6, L"Already connected") \
   X(ISC_ERR_SOCKET_ERROR, 7, L"Socket error") \
   X(ISC_ERR_CONNECT_FAILED, 8, L"Connect failed") \
   X(ISC_ERR_INVALID_OVCP_VERSION, 9, L"Invalid or incompatible OVCP version") \
   X(ISC_ERR_REQUEST_TIMEOUT, 10, L"Request timed out") \
   X(ISC_ERR_NOT_IMPLEMENTED, 11, L"Command or function not implemented") \
   X(ISC_ERR_NO_CIPHERS, 12, L"No suitable ciphers found") \
   X(ISC_ERR_INVALID_PUBLIC_KEY, 13, L"Invalid public key") \
   X(ISC_ERR_INVALID_SESSION_KEY, 14, L"Invalid session key") \
   X(ISC_ERR_INTERNAL_ERROR, 15, L"Internal error") \
   X(ISC_ERR_SESSION_SETUP_FAILED, 16, L"Session setup failed") \
   X(ISC_ERR_OBJECT_NOT_FOUND, 17, L"Object not found") \
   X(ISC_ERR_EVENT_POST_FAILED, 18, L"Failed to post event")
// clang-format on

enum ISCErrorCode : uint32_t
{
#define ISC_ERROR_ENUM_ENTRY(name, code, text) name = code,
   ISC_ERROR_CODES(ISC_ERROR_ENUM_ENTRY)
#undef ISC_ERROR_ENUM_ENTRY
};

// Static text of an error code; "Unknown error code" for any other number.
// Thread-safe.
const wchar_t *ISCErrorCodeToText(uint32_t code);

// Services a peer offers.
#define ISC_SERVICE_EVENT_FORWARDER 1

#define ISC_DEFAULT_PORT 4702

// Bits of ISC::m_flags.
#define ISCF_IS_CONNECTED 0x0001
#define ISCF_REQUIRE_ENCRYPTION 0x0002

class ISC
{
 public:
   ISC();
   ISC(const InetAddress &addr, uint16_t port);
   virtual ~ISC();
   ISC(const ISC &) = delete;
   ISC &operator=(const ISC &) = delete;

   // Writes one line of the connection's trace; the base prints it with a
   // line end on standard output.
   virtual void printMessage(const wchar_t *format, ...);
   // Gets every message the peer sends, replies included, on the receiver
   // thread. True: handled, the message is deleted; false: it goes to the
   // wait queue for its requester.
   virtual bool onMessage(OVCPMessage *msg);

   // serverKey (may be null) is this server's RSA key pair for the key
   // exchange; without it the channel stays plain, which fails when
   // requireEncryption is set or the peer demands encryption.
   uint32_t connect(uint32_t service, EVP_PKEY *serverKey, bool requireEncryption);
   void disconnect();
   // Keep-alive request: keeps the connection open and tells whether it still works.
   uint32_t nop();

   // A message without request id gets a fresh one. False when not
   // connected or not every byte went out.
   bool sendMessage(OVCPMessage *msg);
   uint32_t waitForRCC(uint32_t requestId, uint32_t timeout);
   bool sendFile(uint32_t requestId, const wchar_t *fileName);

 protected:
   uint32_t m_flags = 0;
   InetAddress m_addr;
   uint16_t m_port;
   std::shared_ptr<SocketCommChannel> m_channel;
   int32_t m_protocolVersion = OVCP_VERSION;
   AbstractMessageReceiver *m_msgReceiver = nullptr;
   std::atomic<uint32_t> m_requestId{1};
   uint32_t m_recvTimeout = 420000;
   MsgWaitQueue m_msgWaitQueue;
   Mutex m_socketLock;
   Mutex m_writeLock;
   THREAD m_receiverThread = INVALID_THREAD_HANDLE;
   std::shared_ptr<OVCPEncryptionContext> m_encryptionContext;
   uint32_t m_commandTimeout = 10000;

 private:
   uint32_t newRequestId() { return ++m_requestId; }
   uint32_t openConnection();
   uint32_t negotiate(uint32_t service, EVP_PKEY *serverKey);
   uint32_t setupEncryption(EVP_PKEY *serverKey);
   uint32_t connectToService(uint32_t service);
   uint32_t executeRequest(OVCPMessage *request);
   bool takeLink(bool requireConnected, std::shared_ptr<SocketCommChannel> *channel,
                 std::shared_ptr<OVCPEncryptionContext> *encryptionContext);
   bool transmit(OVCPMessage *msg, bool requireConnected);
   void closeConnection();
   void joinReceiverThread();
   void receiverThread();
};

// A connection whose trace goes to the process's debug log under a tag and
// level instead of standard output; it ends the receiver thread itself, as
// a subclass that overrides printMessage must.
class DebugLogISC : public ISC
{
 public:
   DebugLogISC(const InetAddress &addr, uint16_t port, const wchar_t *debugTag, int debugLevel);
   ~DebugLogISC() override;

   void printMessage(const wchar_t *format, ...) override;

 private:
   const wchar_t *m_debugTag; // static text
   int m_debugLevel;
};
