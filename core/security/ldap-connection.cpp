// The directory client of a synchronisation run or a login, on libldap: the server list as a
// list of URIs, simple binds, the error text with the server's diagnostic message, and the
// settings a connection reads. A secure connection verifies the server's certificate unless
// "LDAP.VerifyServerCertificate" is off: otherwise an impostor would receive bind passwords.
#include "ovcore-kernel-configvars.h"
#include "ldap-text.h"
#include "ovcore-security-ldap.h"

#include <ldap.h>
#include <openssl/evp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsecret.h>
#include <ovtext.h>

#include <sstream>

// The constructor reads the settings, the sync credentials among them. initLDAP then creates the
// session handle, loginLDAP binds on it and closeLDAPConnection releases it. initLDAP returns
// nothing: its failure shows as a null m_session, which loginLDAP reports as
// RCC_NO_LDAP_CONNECTION. authenticateUser runs all three steps for one login and overwrites the
// sync credentials, so the same object cannot serve a sync login afterwards.
#define DEBUG_TAG L"ldap"

namespace
{
const int NETWORK_TIMEOUT_SECONDS = 10;

std::wstring ReadSetting(const wchar_t *name, const wchar_t *defaultValue = L"")
{
   wchar_t value[2000];
   ConfigReadStr(name, value, 2000, defaultValue);
   return value;
}

// A handle's own TLS context starts without the process's trust anchors
// (ldap.conf, LDAPTLS_CACERT): they are copied in, so that verification
// checks against them rather than against nothing.
void InheritTrustAnchors(LDAP *session)
{
   for (int option : {LDAP_OPT_X_TLS_CACERTFILE, LDAP_OPT_X_TLS_CACERTDIR})
   {
      char *value = nullptr;
      // A null handle addresses the library's global options. The text returned is an allocated
      // copy that has to be freed; ldap_set_option keeps a copy of its own.
      if (ldap_get_option(nullptr, option, &value) == LDAP_OPT_SUCCESS && value != nullptr)
      {
         ldap_set_option(session, option, value);
         ldap_memfree(value);
      }
   }
}

std::string ReadAttributeName(const wchar_t *name)
{
   char value[256];
   ConfigReadStrUTF8(name, value, 256, "");
   return value;
}

// The sync password is stored encrypted for the sync login name, or as it is.
std::string ReadSyncPassword(const std::wstring &syncUser)
{
   std::wstring encrypted = ReadSetting(L"LDAP.SyncUserPassword");
   wchar_t decrypted[256];
   // The login name is an input to the decryption, so the password must be read with the name it
   // was stored for.
   DecryptPasswordW(syncUser.c_str(), encrypted.c_str(), decrypted, 256);
   char *utf8 = UTF8StringFromWideString(decrypted);
   std::string password = utf8;
   MemFree(utf8);
   explicit_bzero(decrypted, sizeof(decrypted));
   return password;
}

} // namespace

// m_password is computed from m_bindDn, and members are initialised in the order the class
// declares them, so m_bindDn has to be declared first.
LDAPConnection::LDAPConnection()
    : m_serverList(ReadSetting(L"LDAP.ConnectionString")), m_searchBase(ReadSetting(L"LDAP.SearchBase")),
      m_searchFilter(ReadSetting(L"LDAP.SearchFilter", L"(objectClass=*)")), m_bindDn(ReadSetting(L"LDAP.SyncUser")),
      m_password(ReadSyncPassword(m_bindDn)), m_fullNameAttr(ReadAttributeName(L"LDAP.Mapping.FullName")),
      m_userNameAttr(ReadAttributeName(L"LDAP.Mapping.UserName")), m_groupNameAttr(ReadAttributeName(L"LDAP.Mapping.GroupName")),
      m_descriptionAttr(ReadAttributeName(L"LDAP.Mapping.Description")), m_emailAttr(ReadAttributeName(L"LDAP.Mapping.Email")),
      m_phoneAttr(ReadAttributeName(L"LDAP.Mapping.PhoneNumber")), m_userIdAttr(ReadAttributeName(L"LDAP.UserUniqueId")),
      m_groupIdAttr(ReadAttributeName(L"LDAP.GroupUniqueId")), m_userClass(ReadSetting(L"LDAP.UserClass")),
      m_groupClass(ReadSetting(L"LDAP.GroupClass")), m_deleteAction(ConfigReadInt(L"LDAP.UserDeleteAction", 1)),
      m_verifyCertificate(ConfigReadBoolean(L"LDAP.VerifyServerCertificate", true)), m_pageSize(ConfigReadInt(L"LDAP.PageSize", 1000))
{
   // The default above serves a setting that is absent; this also covers one that comes back
   // empty.
   if (m_searchFilter.empty())
      m_searchFilter = L"(objectClass=*)";
}

LDAPConnection::~LDAPConnection()
{
   closeLDAPConnection();
   // A plain memset of memory about to be released could be optimised away; explicit_bzero is not.
   explicit_bzero(m_password.data(), m_password.size());
}

// Commas separate like blanks; each server keeps its host and port and
// gets the connection's scheme, secure for all when any asks for it.
std::string LDAPConnection::normalizeServerList(const std::wstring &servers, bool *secure)
{
   std::wstring list = servers;
   for (wchar_t &c : list)
      if (c == L',')
         c = L' ';
   *secure = list.find(L"ldaps://") != std::wstring::npos;
   std::wistringstream items(list);
   std::wstring item;
   std::wstring uris;
   while (items >> item)
   {
      size_t scheme = item.find(L"://");
      if (scheme != std::wstring::npos)
         item.erase(0, scheme + 3);
      if (item.empty())
         continue;
      if (!uris.empty())
         uris += L' ';
      uris += (*secure ? L"ldaps://" : L"ldap://") + item;
   }
   return UTF8ForLDAP(uris);
}

// The server's own message is kept in the session, so without one the library's general text for
// the code is all there is. The diagnostic text is a copy to be freed, even when it is empty.
std::wstring LDAPConnection::describeError(int code)
{
   std::wstring text = WideFromLDAP(ldap_err2string(code));
   if (m_session == nullptr || code == 0)
      return text;
   char *diagnostic = nullptr;
   if (ldap_get_option(m_session, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic) == LDAP_OPT_SUCCESS && diagnostic != nullptr)
   {
      if (*diagnostic != 0)
         text += L": " + WideFromLDAP(diagnostic);
      ldap_memfree(diagnostic);
   }
   return text;
}

void LDAPConnection::initLDAP()
{
   ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::initLDAP(): Connecting to LDAP server");
   std::string uris = normalizeServerList(m_serverList, &m_secure);
   if (!uris.empty())
      ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::initLDAP(): servers=\"%hs\" port=%d secure=%ls", uris.c_str(), m_secure ? 636 : 389,
                      m_secure ? L"true" : L"false");
   // Prepares the handle without contacting a server; the bind is what opens the connection, so an
   // unreachable server shows up in loginLDAP. A null list lets the library use its configured
   // default.
   int rc = ldap_initialize(&m_session, uris.empty() ? nullptr : uris.c_str());
   if (rc != LDAP_SUCCESS)
   {
      // Cleared before describeError runs, which would otherwise query a handle that was not
      // created.
      m_session = nullptr;
      ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::initLDAP(): LDAP session initialization failed (%ls)", describeError(rc).c_str());
      return;
   }
   int version = LDAP_VERSION3;
   ldap_set_option(m_session, LDAP_OPT_PROTOCOL_VERSION, &version);
   // Left on, libldap would follow referrals to other servers by itself.
   ldap_set_option(m_session, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
   timeval timeout = {NETWORK_TIMEOUT_SECONDS, 0};
   ldap_set_option(m_session, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
   int verify = m_verifyCertificate ? LDAP_OPT_X_TLS_DEMAND : LDAP_OPT_X_TLS_NEVER;
   ldap_set_option(m_session, LDAP_OPT_X_TLS_REQUIRE_CERT, &verify);
   InheritTrustAnchors(m_session);
   int serverContext = 0;
   // Builds the TLS context from the options set so far, so it must come after the certificate
   // check and the trust anchors; 0 asks for a client context.
   ldap_set_option(m_session, LDAP_OPT_X_TLS_NEWCTX, &serverContext);
   ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::initLDAP(): LDAP session initialized");
}

uint32_t LDAPConnection::loginLDAP(bool forSync)
{
   // Many directories answer a simple bind with a name but no password as an anonymous one and
   // report success. Without this check, an empty password could pass as a valid login.
   if (m_password.empty())
   {
      if (forSync)
         PostLDAPSyncError(0, uuid::NULL_UUID, m_bindDn.c_str(), L"", L"User password should not be empty");
      return RCC_ACCESS_DENIED;
   }
   if (m_session == nullptr)
   {
      if (forSync)
         PostLDAPSyncError(0, uuid::NULL_UUID, m_bindDn.c_str(), L"", L"No LDAP connection");
      return RCC_NO_LDAP_CONNECTION;
   }
   std::string dn = UTF8ForLDAP(m_bindDn);
   // Points into m_password without copying, which works because the bind is synchronous and the
   // string does not change meanwhile.
   berval credentials;
   credentials.bv_val = m_password.data();
   credentials.bv_len = m_password.size();
   int rc = ldap_sasl_bind_s(m_session, dn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr);
   if (rc == LDAP_SUCCESS)
      return RCC_SUCCESS;
   std::wstring reason = describeError(rc);
   ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::loginLDAP(): cannot login to LDAP server (%ls)", reason.c_str());
   if (forSync)
   {
      wchar_t description[1024];
      swprintf(description, 1024, L"Cannot login to LDAP server (%ls)", reason.c_str());
      PostLDAPSyncError(0, uuid::NULL_UUID, m_bindDn.c_str(), L"", description);
   }
   return RCC_ACCESS_DENIED;
}

// May be called repeatedly: authenticateUser closes the session and the destructor calls this
// again. Unbinding also frees the handle, so the pointer is nulled at once.
void LDAPConnection::closeLDAPConnection()
{
   if (m_session == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::closeLDAPConnection(): connection already closed");
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::closeLDAPConnection(): disconnect form LDAP server");
   ldap_unbind_ext_s(m_session, nullptr, nullptr);
   m_session = nullptr;
}

uint32_t LDAPConnection::authenticateUser(const wchar_t *dn, const char *password)
{
   initLDAP();
   // Keeps at most 1999 characters, the length ReadSetting's buffer allows for a configured name.
   m_bindDn = std::wstring(dn).substr(0, 1999);
   // The old password is wiped first, since the assignment may release its storage or overwrite it
   // just in part.
   explicit_bzero(m_password.data(), m_password.size());
   // A null password becomes an empty one, which loginLDAP refuses.
   m_password = (password != nullptr) ? password : "";
   uint32_t rcc = loginLDAP(false);
   closeLDAPConnection();
   return rcc;
}

// Derives a fixed-length id, 64 hex digits of SHA-256, from the attribute's values in the order
// given. An empty result means that no id could be made.
std::wstring LDAPConnection::uniqueIdOf(const std::vector<std::string> &values)
{
   std::string bytes;
   for (const std::string &value : values)
   {
      // Stops at the first value that would pass 1024 bytes: of values with 1000, 30 and 10 bytes
      // just the first counts, because 1030 is too many and the loop ends there. Changing this
      // limit would change the ids of entries with long values.
      if (bytes.size() + value.size() > 1024)
         break;
      bytes += value;
   }
   if (bytes.empty())
      return L"";
   unsigned char digest[EVP_MAX_MD_SIZE];
   unsigned int size = 0;
   if (!EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr))
      return L"";
   wchar_t text[EVP_MAX_MD_SIZE * 2 + 1];
   return BinToStrW(digest, size, text);
}
