// The netconf subagent's inner parts: NETCONF sessions over SSH, the pool
// that keeps them for reuse, the SSH key pairs fetched from the server and
// the cache of fetched documents.
//
// Thread-safety: a session is used by one thread at a time (its in-use
// flag, set under the pool mutex); the pool, the key cache and the
// document cache each have their own mutex, never held together.
#pragma once

#include <ovinetaddr.h>
#include <ovnetconf.h>
#include <ovstring.h>

#include <libssh/libssh.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

class CommSession;

#define NETCONF_DEBUG_TAG L"netconf"

struct NetconfSettings
{
   uint32_t cacheExpirationTime = 600; // s
   uint32_t connectTimeout = 5000;     // ms
   uint32_t requestTimeout = 60000;    // ms
   uint32_t sessionIdleTimeout = 300;  // s
   // Host keys are checked against this file the standard SSH way; a host
   // it does not know is refused. Empty: the user's own known hosts.
   char knownHostsFile[1024] = "";
};
extern NetconfSettings g_netconfSettings;

struct KeyPair
{
   enum ssh_keytypes_e publicKeyType = SSH_KEYTYPE_UNKNOWN;
   std::string publicKeyData; // base64; empty when the public key had no type
   std::string privateKey;
};

typedef std::array<uint8_t, 32> CredentialDigest;
// SHA-256 over the password and the private key text: what a session was
// opened with, so that only the same credentials reuse it or its documents.
CredentialDigest DigestOfCredentials(const char *password, const KeyPair *key);

class NETCONFSession
{
   uint32_t m_id;
   std::wstring m_name;
   InetAddress m_address;
   uint16_t m_port;
   std::wstring m_login;
   CredentialDigest m_digest{};
   ssh_session m_ssh = nullptr;
   ssh_channel m_channel = nullptr;
   NETCONF_MessageDecoder m_decoder{ NETCONF_VERSION_1_0, 268435456 };
   NetconfVersion m_version = NETCONF_VERSION_1_0; // the decoder's, also the framing of what is sent
   NETCONF_CapabilitySet m_capabilities;
   uint32_t m_deviceSessionId = 0;
   time_t m_lastActivity = 0;
   uint32_t m_messageId = 0;
   bool m_requestSent = false;

   bool verifyHostKey();
   bool authenticate(const char *login, const char *password, const KeyPair *key);
   bool performHandshake();
   bool sendMessage(const pugi::xml_document &document);
   char *readMessage(uint32_t timeout);
   char *transact(const pugi::xml_document &document, uint32_t messageId, uint32_t timeout, size_t *length);
   char *execute(const wchar_t *caller, const wchar_t *buildError, const std::function<bool(pugi::xml_document &, uint32_t)> &build,
                 uint32_t timeout, size_t *length);
   const char *addressText() const;
   std::string m_addressText;

 public:
   bool inUse = false; // guarded by the pool mutex

   NETCONFSession(const InetAddress &address, uint16_t port);
   ~NETCONFSession();
   NETCONFSession(const NETCONFSession &) = delete;
   NETCONFSession &operator=(const NETCONFSession &) = delete;

   bool connect(const wchar_t *login, const char *password, const KeyPair *key);
   void disconnect();
   bool isAlive() const;
   bool matches(const InetAddress &address, uint16_t port, const wchar_t *login, const CredentialDigest &digest) const;

   // The reply text (MemFree) or null.
   char *executeRpc(const char *content, uint32_t timeout, size_t *length);
   char *executeGetRequest(int datastore, NetconfFilterType filterType, const char *filter, uint32_t timeout, size_t *length);

   bool requestSent() const { return m_requestSent; }
   const wchar_t *name() const { return m_name.c_str(); }
   const NETCONF_CapabilitySet &capabilities() const { return m_capabilities; }
   uint32_t deviceSessionId() const { return m_deviceSessionId; }
   time_t lastActivity() const { return m_lastActivity; }
};

NETCONFSession *AcquireSession(const InetAddress &address, uint16_t port, const wchar_t *login, const char *password,
                               const KeyPair *key);
void ReleaseSession(NETCONFSession *session, bool invalidate);
void InitializeSessionPool();
void ShutdownSessionPool();

std::shared_ptr<KeyPair> GetSshKey(CommSession *session, uint32_t keyId);
void ClearSshKeyCache();

void CleanDocumentCache();
void ClearDocumentCache();
class OVCPMessage;
void QueryNetconfDocument(OVCPMessage *request, OVCPMessage *response, CommSession *session);
void ExecuteNETCONFRequest(OVCPMessage *request, OVCPMessage *response, CommSession *session);
