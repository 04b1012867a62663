// The sessions of mobile devices on their own TCP listener: a device may ask
// for server information and for encryption, logs in as a server user with
// the mobile device login right, and then reports for its MobileDevice.
//
// Each session has its own reader thread; its requests run on the "MOBILE"
// pool, so requests of one session may run in parallel. A session owns its
// socket; its own thread and the session table hold it, and the console
// while it shows it. At most MAX_MOBILE_DEVICE_SESSIONS exist at once; a
// session's identifier is its slot in the session table.
//
// Thread-safety: sends are serialised by the send lock, which a send holds
// while the peer does not read, so nothing that only looks at a session
// takes it; the encryption hand-over between a pool thread waiting in
// setupEncryption and the reader goes through m_keyArrived. The table is
// guarded by its own lock.
#pragma once

#include <ovcp-crypto.h>
#include <ovinetaddr.h>
#include <ovmutex.h>
#include <ovsocket.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AbstractMessageReceiver;
class MobileDevice;
class OVCPMessage;
struct UserAuthentication;
class ThreadPool;

#define MAX_MOBILE_DEVICE_SESSIONS 256
#define MOBILE_SESSION_DEBUG_TAG L"mobile.session"

extern ThreadPool *g_mobileThreadPool;

class MobileDeviceSession : public std::enable_shared_from_this<MobileDeviceSession>
{
 public:
   MobileDeviceSession(SOCKET s, const InetAddress &address);
   ~MobileDeviceSession();

   MobileDeviceSession(const MobileDeviceSession &) = delete;
   MobileDeviceSession &operator=(const MobileDeviceSession &) = delete;

   // Starts the reader thread, which takes the session out of the table
   // when it ends.
   void run();
   void sendMessage(const OVCPMessage &msg);

   int32_t getId() const { return m_id; }
   void setId(int32_t id) { m_id = id; }
   uint32_t getUserId() const { return m_userId; }
   uint32_t getDeviceObjectId() const { return m_deviceObjectId; }
   bool isAuthenticated() const { return m_authenticated; }
   const wchar_t *getLoginName() const { return m_loginName; }
   const wchar_t *getClientInfo() const { return m_clientInfo; }
   // -1 without encryption.
   int getCipher() const;

   void debugPrintf(int level, const wchar_t *format, ...);

 private:
   void readThread();
   bool handleOnReaderThread(OVCPMessage *msg);
   void processRequest(OVCPMessage *msg);
   // Other commands go to the modules; true when one kept the message.
   bool passToModules(OVCPMessage *msg);
   bool isIdleTooLong(int64_t connectedAt, int64_t lastMessageAt) const;
   void waitForPendingRequests();
   void respondToKeepalive(uint32_t requestId);
   void sendResult(uint32_t requestId, uint32_t rcc);
   // Null when the session's device is gone.
   std::shared_ptr<MobileDevice> sessionDevice() const;
   // Applies a report to the session's device.
   void updateDevice(const OVCPMessage &request, void (*report)(MobileDevice *, const OVCPMessage &));
   void pushData(const OVCPMessage &request);

   void sendServerInfo(uint32_t requestId);
   void setupEncryption(const OVCPMessage &request);
   void takeSessionKey(const OVCPMessage &msg);
   void login(const OVCPMessage &request);
   // Waits out the back-off of failed logins of this address and name,
   // checks the credential and records its outcome.
   uint32_t authenticate(const OVCPMessage &request, const wchar_t *loginName, UserAuthentication *result);
   uint32_t authenticateByPassword(const OVCPMessage &request, const wchar_t *loginName, UserAuthentication *result);
   uint32_t authenticateByCertificate(const OVCPMessage &request, const wchar_t *loginName, UserAuthentication *result);
   void completeLogin(const wchar_t *loginName, const UserAuthentication &user, OVCPMessage *response);
   uint32_t findDevice(const OVCPMessage &request, const wchar_t *loginName, uint32_t userId);
   void auditLogin(bool success, const wchar_t *format, ...);
   void drawChallenge();

   SOCKET m_socket;
   mutable Mutex m_sendLock;
   int32_t m_id = -1;
   std::atomic<uint32_t> m_userId{0xFFFFFFFF};
   uint32_t m_deviceObjectId = 0;
   std::shared_ptr<OVCPEncryptionContext> m_encryptionContext;
   std::atomic<int> m_cipher{-1};
   AbstractMessageReceiver *m_receiver = nullptr;
   uint8_t m_challenge[256];
   std::atomic<uint32_t> m_encryptionRequestId{0};
   std::atomic<uint32_t> m_encryptionResult{0};
   Condition m_keyArrived;
   InetAddress m_address;
   wchar_t m_addressText[256];
   wchar_t m_loginName[256] = L"<not logged in>";
   wchar_t m_clientInfo[96] = L"n/a";
   std::atomic<bool> m_authenticated{false};
   std::atomic<int> m_pendingRequests{0};
};

// The session table's own part, for the sessions and the console.
bool RegisterMobileDeviceSession(const std::shared_ptr<MobileDeviceSession> &session);
void UnregisterMobileDeviceSession(MobileDeviceSession *session);
// The registered sessions in slot order, taken under the table's read lock
// so that the caller may wait on them without holding it.
std::vector<std::shared_ptr<MobileDeviceSession>> GetMobileDeviceSessions();

// Milliseconds of the session clock, which measures login deadlines and
// idle times and spaces the listener's lines about refused connections: the
// monotonic clock unless a test set its own (null brings it back).
int64_t MobileSessionNowMs();
void SetMobileSessionClock(int64_t (*clock)());
