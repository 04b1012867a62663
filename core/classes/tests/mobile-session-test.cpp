// Mobile device sessions against a test client of ours on the base
// library's message protocol: server information, encryption, the login
// refusals and the back-off of failed ones, requests dropped before login,
// the pre-login time-out on the session clock, the session table's limit
// and slot reuse, refusals logged at a bounded rate, the table shown while a
// send waits for its peer, and a logged-in session's reports, pushed values
// and the modules' command hook.
#include "audit-recorder.h"
#include "capturing-console.h"
#include "compressed-frames.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "peak-memory.h"
#include "wait-until.h"
#include "security/userdb-internal.h"

#include <ovcore-classes-console.h>
#include <ovcore-classes-mobiledevice.h>
#include <ovcore-classes-mobilesession.h>
#include <ovcore-classes.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-kernel-dblock.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-insert.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-auth.h>
#include <ovcore-security-login-backoff.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security.h>
#include <ovjson.h>
#include <ovcore-server.h>

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsrvflags.h>
#include <ovsocket.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

// The users of the user database the devices log in as: "mobile", with the
// mobile device login right, "desk" without it, and "locked", whose wrong
// password locks the account.
uint32_t s_mobileUserId = 0;

static bool SignatureOverChallenge(const uint8_t *signature, size_t signatureLength, X509 *certificate, const uint8_t *challenge)
{
   EVP_PKEY *key = X509_get0_pubkey(certificate);
   EVP_MD_CTX *context = EVP_MD_CTX_new();
   bool valid = (key != nullptr) && (EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1) &&
                (EVP_DigestVerify(context, signature, signatureLength, challenge, 256) == 1);
   EVP_MD_CTX_free(context);
   return valid;
}

// The devices' certificates are self-signed, which no trusted store
// verifies: the test program's certificate login, which the linker prefers
// to the library's, takes any certificate whose key signed the challenge as
// the mobile user's.
uint32_t AuthenticateUser(const wchar_t *login, const uint8_t *signature, size_t signatureLength, X509 *certificate,
                          const uint8_t *challenge, UserAuthentication *result)
{
   *result = UserAuthentication();
   if ((wcscmp(login, L"mobile") != 0) || !SignatureOverChallenge(signature, signatureLength, certificate, challenge))
      return RCC_ACCESS_DENIED;
   result->userId = s_mobileUserId;
   result->systemRights = SYSTEM_ACCESS_MOBILE_DEVICE_LOGIN;
   return RCC_SUCCESS;
}

namespace
{
constexpr uint32_t REPLY_WAIT_MS = 10000;
constexpr uint32_t PUSH_ITEM = 701;
constexpr uint32_t POLLED_ITEM = 702;

std::atomic<int64_t> s_clockOffsetMs{0};

int64_t TestClock()
{
   return GetMonotonicClockTime() + s_clockOffsetMs;
}

// A mobile device as the server sees one: a socket speaking the message
// protocol, encrypted once it asked for it.
class TestDevice
{
 public:
   explicit TestDevice(uint16_t port) : m_socket(ConnectToHost(InetAddress::LOOPBACK, port, 5000))
   {
      if (m_socket != INVALID_SOCKET)
         m_receiver = std::make_unique<SocketMessageReceiver>(m_socket, 4096, 65536);
   }
   ~TestDevice() { close(); }

   bool connected() const { return m_socket != INVALID_SOCKET; }
   void close()
   {
      m_receiver.reset();
      if (m_socket != INVALID_SOCKET)
         closesocket(m_socket);
      m_socket = INVALID_SOCKET;
   }

   bool send(const OVCPMessage &msg)
   {
      OVCP_MESSAGE *raw = msg.serialize(false);
      bool sent = sendFrame(raw);
      MemFree(raw);
      return sent;
   }

   // A frame as it was built (compressed, say), encrypted once the key
   // exchange is done.
   bool sendFrame(OVCP_MESSAGE *raw)
   {
      void *frame = (m_context != nullptr) ? static_cast<void *>(m_context->encryptMessage(raw)) : raw;
      size_t size = ntohl(static_cast<OVCP_MESSAGE *>(frame)->size);
      bool sent = SendEx(m_socket, frame, size, 0, nullptr, 5000) == static_cast<ssize_t>(size);
      if (frame != raw)
         MemFree(frame);
      return sent;
   }

   // The next message, or null with the reason in lastResult.
   std::unique_ptr<OVCPMessage> receive(uint32_t timeoutMs = REPLY_WAIT_MS)
   {
      return std::unique_ptr<OVCPMessage>(m_receiver->readMessage(timeoutMs, &lastResult));
   }

   std::unique_ptr<OVCPMessage> request(OVCPMessage &msg)
   {
      msg.setId(++m_lastRequestId);
      if (!send(msg))
         return nullptr;
      return receive();
   }

   uint32_t requestRcc(uint16_t code)
   {
      OVCPMessage msg(code, 0);
      std::unique_ptr<OVCPMessage> reply = request(msg);
      return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : UINT32_MAX;
   }

   // The client's half of the key exchange the server leads.
   uint32_t startEncryption()
   {
      OVCPMessage msg(CMD_REQUEST_ENCRYPTION, ++m_lastRequestId);
      if (!send(msg))
         return UINT32_MAX;
      std::unique_ptr<OVCPMessage> keyRequest = receive();
      if ((keyRequest == nullptr) || (keyRequest->getCode() != CMD_REQUEST_SESSION_KEY))
         return UINT32_MAX;
      std::shared_ptr<OVCPEncryptionContext> context;
      OVCPMessage *answer = nullptr;
      if (SetupEncryptionContext(keyRequest.get(), &context, &answer, nullptr, 5) != OVCP_KEY_EXCHANGE_SUCCESS)
         return UINT32_MAX;
      bool sent = send(*answer);
      delete answer;
      m_context = context;
      m_receiver->setEncryptionContext(context);
      std::unique_ptr<OVCPMessage> reply = sent ? receive() : nullptr;
      return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : UINT32_MAX;
   }

   // The logins of a test device are each checked: they wait until the
   // back-off of their name admits them.
   static void waitOutBackoff(const wchar_t *login)
   {
      EXPECT_TRUE(WaitUntil([login] { return GetLoginBackoffRemaining(InetAddress::LOOPBACK, login) == 0; }, 20000)) << login;
   }

   std::unique_ptr<OVCPMessage> loginWithPassword(const wchar_t *login, const wchar_t *password)
   {
      waitOutBackoff(login);
      OVCPMessage msg(CMD_LOGIN, 0);
      msg.setField(VID_LOGIN_NAME, login);
      msg.setField(VID_PASSWORD, password);
      msg.setField(VID_AUTH_TYPE, static_cast<uint16_t>(0));
      msg.setField(VID_DEVICE_ID, L"IMEI-1");
      msg.setField(VID_CLIENT_INFO, L"TestDevice");
      msg.setField(VID_OS_INFO, L"TestOS");
      msg.setField(VID_CLIENT_LIBRARY_VERSION, L"1.0");
      return request(msg);
   }

   // The challenge of a server information request.
   std::vector<uint8_t> challenge()
   {
      OVCPMessage info(CMD_GET_SERVER_INFO, 0);
      std::unique_ptr<OVCPMessage> reply = request(info);
      std::vector<uint8_t> bytes(256);
      if ((reply == nullptr) || (reply->getFieldAsBinary(VID_CHALLENGE, bytes.data(), bytes.size()) != bytes.size()))
         bytes.clear();
      return bytes;
   }

   // Either part may be empty, and is then left out of the request.
   uint32_t loginWithCertificate(const std::vector<uint8_t> &certificate, const std::vector<uint8_t> &signature, uint16_t authType = 1)
   {
      waitOutBackoff(L"mobile");
      OVCPMessage msg(CMD_LOGIN, 0);
      msg.setField(VID_LOGIN_NAME, L"mobile");
      msg.setField(VID_AUTH_TYPE, authType);
      msg.setField(VID_DEVICE_ID, L"IMEI-1");
      if (!certificate.empty())
         msg.setField(VID_CERTIFICATE, certificate.data(), certificate.size());
      if (!signature.empty())
         msg.setField(VID_SIGNATURE, signature.data(), signature.size());
      std::unique_ptr<OVCPMessage> reply = request(msg);
      return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : UINT32_MAX;
   }

   // True when the server closed the connection.
   bool closedByServer(uint32_t timeoutMs = REPLY_WAIT_MS)
   {
      std::unique_ptr<OVCPMessage> msg = receive(timeoutMs);
      return (msg == nullptr) && (lastResult == MSGRECV_CLOSED || lastResult == MSGRECV_COMM_FAILURE);
   }

   // Sends keep-alives without reading the answers until the server stops
   // reading too: its answer then waits in a send, which holds the
   // session's send lock until this device reads or a minute has passed.
   // False when the server kept reading.
   bool stallTheServersSend()
   {
      int bufferSize = 4096;
      setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
      OVCPMessage keepalive(CMD_KEEPALIVE, 1);
      OVCP_MESSAGE *raw = keepalive.serialize(false);
      const char *frame = reinterpret_cast<const char *>(raw);
      std::vector<char> burst;
      for (int i = 0; i < 1024; i++)
         burst.insert(burst.end(), frame, frame + ntohl(raw->size));
      MemFree(raw);
      size_t offset = 0;
      for (size_t total = 0; total < (size_t(256) << 20);)
      {
         ssize_t sent = ::send(m_socket, burst.data() + offset, burst.size() - offset, MSG_DONTWAIT | MSG_NOSIGNAL);
         if (sent > 0)
         {
            offset = (offset + sent) % burst.size();
            total += sent;
            continue;
         }
         if ((errno != EAGAIN) && (errno != EWOULDBLOCK))
            return false;
         struct pollfd writable = {m_socket, POLLOUT, 0};
         if (poll(&writable, 1, 2000) == 0)
            return true;
      }
      return false;
   }

   MessageReceiverResult lastResult = MSGRECV_SUCCESS;

 private:
   SOCKET m_socket;
   std::unique_ptr<SocketMessageReceiver> m_receiver;
   std::shared_ptr<OVCPEncryptionContext> m_context;
   uint32_t m_lastRequestId = 0;
};

// A self-signed certificate of the device's own key, as DER bytes.
class DeviceCertificate
{
 public:
   DeviceCertificate() : m_key(RSAGenerateKey(2048))
   {
      X509 *certificate = X509_new();
      ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
      X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
      X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
      X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("mobile"),
                                 -1, -1, 0);
      X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
      X509_set_pubkey(certificate, m_key);
      X509_sign(certificate, m_key, EVP_sha256());
      int length = i2d_X509(certificate, nullptr);
      der.resize(length);
      uint8_t *out = der.data();
      i2d_X509(certificate, &out);
      X509_free(certificate);
   }
   ~DeviceCertificate() { EVP_PKEY_free(m_key); }

   std::vector<uint8_t> sign(const std::vector<uint8_t> &challenge) const
   {
      EVP_MD_CTX *context = EVP_MD_CTX_new();
      size_t length = 0;
      EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, m_key);
      EVP_DigestSign(context, nullptr, &length, challenge.data(), challenge.size());
      std::vector<uint8_t> signature(length);
      EVP_DigestSign(context, signature.data(), &length, challenge.data(), challenge.size());
      EVP_MD_CTX_free(context);
      signature.resize(length);
      return signature;
   }

   std::vector<uint8_t> der;

 private:
   EVP_PKEY *m_key;
};

std::wstring SessionTable()
{
   CapturingConsole console;
   DumpMobileDeviceSessions(&console);
   return console.output;
}

bool HasSessionLine(int id)
{
   wchar_t prefix[16];
   swprintf(prefix, 16, L"\n %-3d | ", id);
   return SessionTable().find(prefix) != std::wstring::npos;
}

bool ActiveSessions(int count)
{
   wchar_t text[64];
   swprintf(text, 64, L"\n%d active session%ls\n", count, (count == 1) ? L"" : L"s");
   return SessionTable().find(text) != std::wstring::npos;
}

class MobileSessionTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      g_serverKey = RSAGenerateKey(2048);
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      ASSERT_TRUE(InitIdTable());
      ConfigWriteInt(L"Server.Security.PasswordHash.MemoryCostKB", 1024, true);
      ASSERT_TRUE(LoadUsers());
      s_mobileUserId = MakeUser(L"mobile", "mobile-password", SYSTEM_ACCESS_MOBILE_DEVICE_LOGIN);
      MakeUser(L"desk", "desk-password", 0);
      MakeUser(L"locked", "locked-password", SYSTEM_ACCESS_MOBILE_DEVICE_LOGIN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      s_device = std::make_shared<MobileDevice>(L"phone", L"IMEI-1");
      NetObjInsert(s_device, true, false);
      s_device->setUserAccess(s_mobileUserId, ACCESS_PUSH_DATA);
      for (auto [id, name, origin] : {std::tuple(PUSH_ITEM, L"app.state", DCI_ORIGIN_PUSH),
                                      std::tuple(POLLED_ITEM, L"MobileDevice.BatteryLevel", DCI_ORIGIN_INTERNAL)})
         s_device->addDCObject(
             new DCItem(id, name, origin, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, s_device),
             false, false);
      // Port 0 has the kernel choose one no one holds; the listener tells which.
      ConfigWriteInt(L"MobileDeviceListenerPort", 0, true);
      wcscpy(g_szListenAddress, L"127.0.0.1");
      SetMobileSessionClock(TestClock);
      InitMobileDeviceSessions();
      s_listener = StartMobileDeviceListener();
      ASSERT_TRUE(WaitUntil([] { return MobileDeviceListeningPort() != 0; })) << "the listener did not start";
      s_port = MobileDeviceListeningPort();
   }
   static void TearDownTestSuite()
   {
      InitiateProcessShutdown();
      ThreadJoin(s_listener);
      s_device.reset();
      ShutdownUsers();
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
   }

   static uint32_t MakeUser(const wchar_t *name, const char *password, uint64_t rights)
   {
      uint32_t id = 0;
      EXPECT_EQ(CreateNewUser(name, false, &id), static_cast<uint32_t>(RCC_SUCCESS)) << name;
      json_t *change = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(rights));
      json_t *before = nullptr, *after = nullptr;
      EXPECT_EQ(ModifyUserDatabaseObjectFromJson(id, change, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(change);
      json_decref(before);
      json_decref(after);
      UserDatabaseLock().writeLock();
      FindUserLocked(id)->setPassword(password, true, true);
      UserDatabaseLock().unlock();
      return id;
   }
   void SetUp() override
   {
      ASSERT_TRUE(WaitUntil([] { return ActiveSessions(0); }));
   }
   void TearDown() override
   {
      s_clockOffsetMs = 0;
      EXPECT_TRUE(WaitUntil([] { return ActiveSessions(0); })) << "every session ends with its connection";
   }

   static uint16_t s_port;
   static THREAD s_listener;
   // Its one push item and one polled item; the mobile user may push.
   static std::shared_ptr<MobileDevice> s_device;
};

uint16_t MobileSessionTest::s_port = 0;
THREAD MobileSessionTest::s_listener = INVALID_THREAD_HANDLE;
std::shared_ptr<MobileDevice> MobileSessionTest::s_device;

// A device logged in as the mobile user, or null.
std::unique_ptr<TestDevice> LoggedInDevice(uint16_t port)
{
   auto device = std::make_unique<TestDevice>(port);
   if (!device->connected() || (device->startEncryption() != RCC_SUCCESS))
      return nullptr;
   std::unique_ptr<OVCPMessage> reply = device->loginWithPassword(L"mobile", L"mobile-password");
   return ((reply != nullptr) && (reply->getFieldAsUInt32(VID_RCC) == RCC_SUCCESS)) ? std::move(device) : nullptr;
}

OVCPMessage PushOf(uint32_t itemId, const wchar_t *value)
{
   OVCPMessage push(CMD_PUSH_DCI_DATA, 0);
   push.setField(VID_NUM_ITEMS, static_cast<uint32_t>(1));
   push.setField(VID_LIST_BASE, itemId);
   push.setField(VID_LIST_BASE + 1, value);
   return push;
}

constexpr uint16_t MODULE_COMMAND = 9001;
std::unique_ptr<OVCPMessage> s_requestKeptByModule;

// Answers MODULE_COMMAND itself with the session's user and keeps the
// request; leaves every other command to the next module.
int TestModuleCommandHandler(uint32_t command, OVCPMessage *request, MobileDeviceSession *session)
{
   if (command != MODULE_COMMAND)
      return -1;
   s_requestKeptByModule.reset(request);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request->getId());
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   reply.setField(VID_USER_ID, session->getUserId());
   session->sendMessage(reply);
   return 1;
}
} // namespace

TEST_F(MobileSessionTest, ServerInformationAndAnEncryptedSession)
{
   TestDevice device(s_port);
   ASSERT_TRUE(device.connected());
   OVCPMessage info(CMD_GET_SERVER_INFO, 0);
   std::unique_ptr<OVCPMessage> reply = device.request(info);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(reply->getFieldAsUInt64(VID_SERVER_ID), g_serverId);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_PROTOCOL_VERSION), 1u);
   uint8_t challenge[300];
   EXPECT_EQ(reply->getFieldAsBinary(VID_CHALLENGE, challenge, sizeof(challenge)), 256u);
   EXPECT_TRUE(SessionTable().find(L"| NONE     | <not logged in>      | n/a") != std::wstring::npos) << SessionTable();

   ASSERT_EQ(device.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(device.requestRcc(CMD_KEEPALIVE), static_cast<uint32_t>(RCC_SUCCESS)) << "answered in encrypted frames";
   EXPECT_NE(SessionTable().find(L"| AES-256  |"), std::wstring::npos) << SessionTable();
}

// A password in a plain session would be readable by anyone on the path:
// even the mobile user's right password is refused there.
TEST_F(MobileSessionTest, APasswordLoginIsRefusedWithoutEncryptionAndAudited)
{
   struct Case
   {
      const char *description;
      bool encrypted;
      const wchar_t *login;
      const wchar_t *password;
   };
   const Case cases[] = {{"plain session, the right password", false, L"mobile", L"mobile-password"},
                         {"encrypted session, no such password", true, L"jdoe", L"secret-password"}};
   for (const Case &c : cases)
   {
      TestDevice device(s_port);
      ASSERT_TRUE(device.connected());
      if (c.encrypted)
      {
         ASSERT_EQ(device.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
      }
      LogCapture log(4);
      AuditRecorder audits;
      std::unique_ptr<OVCPMessage> reply = device.loginWithPassword(c.login, c.password);
      ASSERT_NE(reply, nullptr) << c.description;
      EXPECT_EQ(reply->getCode(), CMD_LOGIN_RESPONSE) << c.description;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << c.description;
      std::wstring audit = L"[SECURITY] failure user 4294967295: Mobile device login as user \"" + std::wstring(c.login) +
                           L"\" failed with error code 2 (client info: TestDevice (TestOS; libovcl 1.0))";
      EXPECT_TRUE(WaitUntil([&audits, &audit] { return audits.contains(audit); })) << c.description << audits.dump();
      EXPECT_FALSE(log.contains(c.password)) << c.description;
      EXPECT_FALSE(audits.contains(c.password)) << c.description;
      EXPECT_EQ(device.requestRcc(CMD_KEEPALIVE), static_cast<uint32_t>(RCC_SUCCESS)) << "the session stays open";
      EXPECT_NE(SessionTable().find(L"<not logged in>      | TestDevice (TestOS; libovcl 1.0)"), std::wstring::npos) << SessionTable();
   }
}

TEST_F(MobileSessionTest, RefusedLoginsOfKnownUsersAreAuditedWithTheReason)
{
   struct Case
   {
      const wchar_t *login;
      const wchar_t *password;
      std::vector<const wchar_t *> audits;
   };
   const Case cases[] = {
       {L"desk",
        L"desk-password",
        {L"Mobile device login as user \"desk\" failed - user does not have mobile device login rights (client info: TestDevice"}},
       {L"locked",
        L"guess",
        {L"Mobile device login as user \"locked\" failed with error code 2",
         L"[SECURITY] failure user 4294967295: User account \"locked\" temporary disabled due to excess count of failed authentication "
         L"attempts"}},
   };
   ConfigWriteInt(L"Server.Security.IntruderLockoutThreshold", 1, true);
   for (const Case &c : cases)
   {
      TestDevice device(s_port);
      ASSERT_TRUE(device.connected());
      ASSERT_EQ(device.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
      AuditRecorder recorded;
      std::unique_ptr<OVCPMessage> reply = device.loginWithPassword(c.login, c.password);
      ASSERT_NE(reply, nullptr);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << c.login;
      for (const wchar_t *audit : c.audits)
         EXPECT_TRUE(WaitUntil([&recorded, audit] { return recorded.contains(audit); })) << c.login << recorded.dump();
      EXPECT_NE(SessionTable().find(L"<not logged in>"), std::wstring::npos) << SessionTable();
   }
   ConfigWriteInt(L"Server.Security.IntruderLockoutThreshold", 0, true);
}

// The delay itself is not timed: the back-off's own state tells whom it slows.
TEST_F(MobileSessionTest, FailedLoginsOfANameSlowItsAddressUntilTheRightPassword)
{
   TestDevice device(s_port);
   ASSERT_TRUE(device.connected());
   ASSERT_EQ(device.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
   for (uint32_t i = 0; i < LOGIN_BACKOFF_FREE_FAILURES + 1; i++)
   {
      std::unique_ptr<OVCPMessage> reply = device.loginWithPassword(L"mobile", L"guess");
      ASSERT_NE(reply, nullptr);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   }
   EXPECT_GT(GetLoginBackoffDelay(InetAddress::LOOPBACK, L"mobile"), 0u);
   EXPECT_EQ(GetLoginBackoffDelay(InetAddress::LOOPBACK, L"desk"), 0u) << "another name is not slowed";
   EXPECT_NE(LoggedInDevice(s_port), nullptr) << "slowed, not locked";
   EXPECT_EQ(GetLoginBackoffDelay(InetAddress::LOOPBACK, L"mobile"), 0u);
}

// A signature is good for the challenge it was made over and for one
// attempt: every attempt draws a new challenge.
TEST_F(MobileSessionTest, ACertificateLoginNeedsACertificateAndASignatureOverTheLatestChallenge)
{
   DeviceCertificate certificate;
   TestDevice device(s_port);
   ASSERT_TRUE(device.connected());
   std::vector<uint8_t> challenge = device.challenge();
   ASSERT_EQ(challenge.size(), 256u);
   std::vector<uint8_t> signature = certificate.sign(challenge);
   std::vector<uint8_t> notACertificate = {0x30, 0x03, 0x02, 0x01, 0x01};

   EXPECT_EQ(device.loginWithCertificate({}, signature), static_cast<uint32_t>(RCC_CERTIFICATE_INVALID));
   EXPECT_EQ(device.loginWithCertificate(notACertificate, signature), static_cast<uint32_t>(RCC_CERTIFICATE_INVALID));
   EXPECT_EQ(device.loginWithCertificate(certificate.der, {}), static_cast<uint32_t>(RCC_INVALID_REQUEST));
   EXPECT_EQ(device.loginWithCertificate(certificate.der, signature, 2), static_cast<uint32_t>(RCC_AUTH_METHOD_UNSUPPORTED));
   EXPECT_EQ(device.loginWithCertificate(certificate.der, signature), static_cast<uint32_t>(RCC_ACCESS_DENIED))
       << "the refused attempts drew a new challenge";

   EXPECT_EQ(device.loginWithCertificate(certificate.der, certificate.sign(device.challenge())), static_cast<uint32_t>(RCC_SUCCESS))
       << "in a plain session: the signature proves the key without revealing a secret";
   EXPECT_NE(SessionTable().find(L"| mobile@127.0.0.1"), std::wstring::npos) << SessionTable();
}

TEST_F(MobileSessionTest, RequestsBeforeLoginAreDroppedWithoutReply)
{
   TestDevice device(s_port);
   ASSERT_TRUE(device.connected());
   for (uint16_t code : {CMD_PUSH_DCI_DATA, CMD_REPORT_DEVICE_STATUS, CMD_REPORT_DEVICE_INFO, CMD_GET_OBJECTS})
   {
      OVCPMessage early(code, 7000 + code);
      ASSERT_TRUE(device.send(early));
   }
   OVCPMessage keepalive(CMD_KEEPALIVE, 1);
   std::unique_ptr<OVCPMessage> reply = device.request(keepalive);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getId(), 1u) << "the first reply is the keep-alive's";
}

// Devices never get compressed messages, so they may send none: a compressed
// frame ends its session, before or after login, without being inflated,
// and another device still logs in.
TEST_F(MobileSessionTest, ACompressedFrameEndsTheSessionUninflated)
{
   // 60 MiB in some 60 KiB, within the port's 64 KiB frames.
   std::vector<uint8_t> bomb = CompressedZerosFrame(CMD_KEEPALIVE, 60 << 20, 60 << 20);
   OVCPMessage keepalive(CMD_KEEPALIVE, 1);
   keepalive.setField(VID_MESSAGE, std::wstring(2000, L'k').c_str());
   std::vector<uint8_t> request = CompressedWire(keepalive);
   ResetPeakResidentMemory();
   size_t peakBefore = PeakResidentMemory();
   struct Case
   {
      const char *name;
      std::function<std::unique_ptr<TestDevice>()> open;
      std::vector<uint8_t> &frame;
   };
   auto fresh = [] { return std::make_unique<TestDevice>(s_port); };
   auto encrypted = []
   {
      auto device = std::make_unique<TestDevice>(s_port);
      EXPECT_EQ(device->startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
      return device;
   };
   auto loggedIn = [] { return LoggedInDevice(s_port); };
   const Case cases[] = {
       {"a bomb before login", fresh, bomb},
       {"a bomb before login, encrypted", encrypted, bomb},
       {"a bomb after login", loggedIn, bomb},
       {"a compressed request after login", loggedIn, request},
   };
   for (const Case &c : cases)
   {
      std::unique_ptr<TestDevice> device = c.open();
      ASSERT_NE(device, nullptr) << c.name;
      ASSERT_TRUE(device->sendFrame(reinterpret_cast<OVCP_MESSAGE *>(c.frame.data()))) << c.name;
      EXPECT_TRUE(device->closedByServer()) << c.name;
   }
   size_t growth = PeakResidentMemory() - peakBefore;
   EXPECT_LT(growth, static_cast<size_t>(32) << 20) << "the server's peak memory grew by " << (growth >> 20) << " MiB";
   EXPECT_NE(LoggedInDevice(s_port), nullptr);
}

TEST_F(MobileSessionTest, ASocketThatDoesNotLogInIsClosedAfterThirtySeconds)
{
   TestDevice device(s_port);
   ASSERT_TRUE(device.connected());
   ASSERT_EQ(device.requestRcc(CMD_KEEPALIVE), static_cast<uint32_t>(RCC_SUCCESS));
   s_clockOffsetMs = 29000;
   EXPECT_EQ(device.requestRcc(CMD_KEEPALIVE), static_cast<uint32_t>(RCC_SUCCESS)) << "still within its time";
   s_clockOffsetMs = 30000;
   EXPECT_TRUE(device.closedByServer());
}

TEST_F(MobileSessionTest, The257thConnectionIsRefusedAndAFreedSlotIsReused)
{
   std::vector<std::unique_ptr<TestDevice>> devices;
   for (int i = 0; i < MAX_MOBILE_DEVICE_SESSIONS; i++)
   {
      devices.push_back(std::make_unique<TestDevice>(s_port));
      ASSERT_TRUE(devices.back()->connected()) << i;
   }
   ASSERT_TRUE(WaitUntil([] { return ActiveSessions(MAX_MOBILE_DEVICE_SESSIONS); }, 20000));

   {
      LogCapture log(0);
      TestDevice extra(s_port);
      ASSERT_TRUE(extra.connected());
      EXPECT_TRUE(extra.closedByServer());
      EXPECT_TRUE(log.contains(L"Too many mobile device sessions open - unable to accept new client connection"));
   }

   devices[5]->close();
   ASSERT_TRUE(WaitUntil([] { return !HasSessionLine(5); }));
   TestDevice next(s_port);
   ASSERT_TRUE(next.connected());
   EXPECT_EQ(next.requestRcc(CMD_KEEPALIVE), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(HasSessionLine(5)) << "the lowest free slot";
   EXPECT_TRUE(ActiveSessions(MAX_MOBILE_DEVICE_SESSIONS));
   devices.clear();
}

// Flooding the listener while every slot is taken writes one line a minute
// on the session clock, which tells how many connections it stands for.
TEST_F(MobileSessionTest, RefusedConnectionsAreLoggedAtABoundedRateWithTheirCount)
{
   std::vector<std::unique_ptr<TestDevice>> devices;
   for (int i = 0; i < MAX_MOBILE_DEVICE_SESSIONS; i++)
   {
      devices.push_back(LoggedInDevice(s_port));
      ASSERT_NE(devices.back(), nullptr) << "logged in, a session outlasts the clock's minute: " << i;
   }
   const std::wstring refusal = L"Too many mobile device sessions open - unable to accept new client connection";
   // A minute after the lines of the tests before.
   s_clockOffsetMs = 60000;
   LogCapture log(0);
   constexpr int FLOOD = 40;
   for (int i = 0; i < FLOOD; i++)
   {
      TestDevice extra(s_port);
      ASSERT_TRUE(extra.connected());
      EXPECT_TRUE(extra.closedByServer()) << i;
   }
   EXPECT_EQ(log.count(refusal), 1u) << log.dump();

   s_clockOffsetMs = 120000;
   TestDevice late(s_port);
   ASSERT_TRUE(late.connected());
   EXPECT_TRUE(late.closedByServer());
   EXPECT_EQ(log.count(refusal), 2u) << log.dump();
   EXPECT_TRUE(log.contains(refusal + L" (" + std::to_wstring(FLOOD) + L" connections refused since the previous message)")) << log.dump();
   std::vector<std::wstring> lines = log.messagesStartingWith(L"W [mobile.session] " + refusal);
   EXPECT_EQ(lines.size(), 2u) << "in the sessions' tag: " << log.dump();
   devices.clear();
}

// A device that stops reading keeps its session's answer waiting in a send
// for up to a minute; the table is shown and new sessions are taken
// meanwhile.
TEST_F(MobileSessionTest, TheTableIsShownAndNewSessionsTakenWhileASendWaitsForItsPeer)
{
   TestDevice stalled(s_port);
   ASSERT_TRUE(stalled.connected());
   ASSERT_TRUE(stalled.stallTheServersSend());
   std::atomic<bool> shown{false};
   std::wstring table;
   std::thread console(
       [&]
       {
          table = SessionTable();
          shown = true;
       });
   TestDevice next(s_port);
   ASSERT_TRUE(next.connected());
   EXPECT_EQ(next.requestRcc(CMD_KEEPALIVE), static_cast<uint32_t>(RCC_SUCCESS)) << "a new session is taken";
   EXPECT_TRUE(WaitUntil([&shown] { return shown.load(); }, 10000)) << "the table is shown";
   stalled.close();
   console.join();
   EXPECT_NE(table.find(L"| NONE     | <not logged in>"), std::wstring::npos) << table;
}

TEST_F(MobileSessionTest, ALoggedInDeviceReportsAndPushesValues)
{
   std::unique_ptr<TestDevice> device = LoggedInDevice(s_port);
   ASSERT_NE(device, nullptr);
   EXPECT_NE(SessionTable().find(L"| mobile@127.0.0.1"), std::wstring::npos) << SessionTable();

   OVCPMessage status(CMD_REPORT_DEVICE_STATUS, 0);
   status.setField(VID_IP_ADDRESS, InetAddress::parse(L"10.1.2.3"));
   std::unique_ptr<OVCPMessage> reply = device->request(status);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(s_device->getIpAddress(), InetAddress::parse(L"10.1.2.3"));

   OVCPMessage push = PushOf(PUSH_ITEM, L"running");
   push.setField(VID_TIMESTAMP, static_cast<uint32_t>(1767225600));
   reply = device->request(push);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   auto item = std::static_pointer_cast<DCItem>(s_device->getDCObjectById(PUSH_ITEM, 0));
   EXPECT_STREQ(item->getLastValue().cstr(), L"running");
   EXPECT_EQ(item->getLastValueTimestamp(), INT64_C(1767225600000));

   OVCPMessage polled = PushOf(POLLED_ITEM, L"50");
   reply = device->request(polled);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_NOT_PUSH_DCI));
   EXPECT_TRUE(reply->isFieldExist(VID_FAILED_DCI_INDEX));
   EXPECT_EQ(reply->getFieldAsUInt32(VID_FAILED_DCI_INDEX), 0u);
}

TEST_F(MobileSessionTest, CommandsTheSessionDoesNotServeGoToTheModules)
{
   OVMODULE *module = g_moduleList.addPlaceholder();
   module->pfMobileDeviceCommandHandler = TestModuleCommandHandler;
   std::unique_ptr<TestDevice> device = LoggedInDevice(s_port);
   ASSERT_NE(device, nullptr);

   OVCPMessage taken(MODULE_COMMAND, 0);
   std::unique_ptr<OVCPMessage> reply = device->request(taken);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(reply->getFieldAsUInt32(VID_USER_ID), s_mobileUserId) << "the module answered on the session";
   ASSERT_NE(s_requestKeptByModule, nullptr);
   EXPECT_EQ(s_requestKeptByModule->getCode(), MODULE_COMMAND) << "the request the module kept is whole";

   EXPECT_EQ(device->requestRcc(MODULE_COMMAND + 1), static_cast<uint32_t>(RCC_NOT_IMPLEMENTED)) << "no module takes it";
   device.reset();
   ASSERT_TRUE(WaitUntil([] { return ActiveSessions(0); }));
   g_moduleList.clear();
   s_requestKeptByModule.reset();
}

// At the highest debug level the login and the key exchange stay out of the
// dumps, while the other messages are dumped.
TEST_F(MobileSessionTest, MessageDumpsLeaveTheLoginAndTheKeysOut)
{
   LogCapture log(8);
   std::unique_ptr<TestDevice> device = LoggedInDevice(s_port);
   ASSERT_NE(device, nullptr);
   EXPECT_EQ(device->requestRcc(CMD_KEEPALIVE), static_cast<uint32_t>(RCC_SUCCESS));
   device->close();
   ASSERT_TRUE(WaitUntil([] { return ActiveSessions(0); }));
   std::string text = log.dump();
   EXPECT_NE(text.find("Message dump"), std::string::npos) << "other messages are dumped";
   EXPECT_NE(text.find("CMD_KEEPALIVE"), std::string::npos);
   EXPECT_EQ(text.find("mobile-password"), std::string::npos) << text;
   EXPECT_EQ(text.find("code=0x0001 (CMD_LOGIN)"), std::string::npos) << text;
   EXPECT_EQ(text.find("CMD_SESSION_KEY)"), std::string::npos) << text;
}
