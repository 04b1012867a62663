// The other server's end of an inter-server connection, for the tests of
// the client: a listener on 127.0.0.1 (a free port) that answers the
// version query, the key exchange, keep-alives and service requests as the
// behaviour asks, records what it received and can send messages of its own.
// It serves one connection at a time, each new one after the last has ended.
#pragma once

#include <ovcp-crypto.h>
#include <ovcp-receiver.h>
#include <ovsocket.h>
#include <ovthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct ISCTestPeerBehaviour
{
   int version = OVCP_VERSION;
   bool exchangeKeys = true;             // false: key requests go unanswered
   bool demandEncryption = false;        // requests on a plain channel are answered 4
   bool demandEncryptionAlways = false;  // and on an encrypted one too
   std::set<uint32_t> services = {1};
   std::set<uint32_t> disabledServices;
   uint16_t dropOnCommand = 0;           // a message of this code ends the connection unanswered
   // As a reporting server: requests of 0x1100 to 0x11FF are answered
   // RCC 0 with the VID_USER_ID they carried, the data view question with
   // dataViewRequired, and the last chunk of a file RCC 0 under its id.
   bool answerReportingRequests = false;
   bool dataViewRequired = false;
};

class ISCTestPeer
{
 public:
   explicit ISCTestPeer(ISCTestPeerBehaviour behaviour = {});
   ~ISCTestPeer();
   ISCTestPeer(const ISCTestPeer &) = delete;
   ISCTestPeer &operator=(const ISCTestPeer &) = delete;

   uint16_t port() const { return m_port; }

   // To the connected client, encrypted when its session is.
   bool push(const OVCPMessage &msg);
   // Bytes as they stand, to the connected client.
   bool pushRaw(const void *data, size_t size);
   // Ends the current connection; the next one is served as usual.
   void dropConnection();

   // Codes of the messages received so far, in order of arrival.
   std::vector<uint16_t> receivedCodes();
   // The messages themselves, in order of arrival.
   std::vector<std::shared_ptr<OVCPMessage>> received();
   // Whether a key exchange has succeeded on any connection so far.
   bool keysExchanged();
   // Bytes of a file transfer, once its last chunk came (empty when none
   // came within the time).
   std::string waitForFile(uint32_t timeoutMs);

 private:
   void acceptLoop();
   void serve(SOCKET s);
   bool handle(const OVCPMessage &msg, AbstractMessageReceiver &receiver);
   void reply(const OVCPMessage &request, uint32_t rcc);
   bool send(const OVCPMessage &msg, bool encrypt);
   uint32_t encryptionVerdict();

   ISCTestPeerBehaviour m_behaviour;
   SOCKET m_listener = INVALID_SOCKET;
   uint16_t m_port = 0;
   THREAD m_thread = INVALID_THREAD_HANDLE;
   std::mutex m_lock;
   std::condition_variable m_fileDone;
   bool m_stopping = false;
   SOCKET m_session = INVALID_SOCKET;
   std::shared_ptr<OVCPEncryptionContext> m_context;
   bool m_keysExchanged = false;
   std::vector<uint16_t> m_codes;
   std::vector<std::shared_ptr<OVCPMessage>> m_messages;
   std::string m_file;
   bool m_fileComplete = false;
};
