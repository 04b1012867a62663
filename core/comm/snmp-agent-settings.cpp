// The built-in agent's settings: the local engine, the allowed versions,
// the community and the USM user. The community and the user have no
// built-in secret: their defaults come from the configuration, and without
// a community no version 1 or 2c request passes.
#include "snmp-agent.h"

#include <ovcore-kernel-snmp-engine.h>
#include <ovcore-kernel-configvars.h>

#include <ovlog.h>
#include <ovmutex.h>
#include <ovsecret.h>
#include <ovunicode.h>

#include <openssl/crypto.h>

#include <atomic>
#include <cstring>
#include <ctime>

// These lengths count bytes without the terminating null, so each buffer built from them adds 1.
static const size_t AGENT_MAX_COMMUNITY_LENGTH = 63;
static const size_t AGENT_MAX_USER_NAME_LENGTH = 127;
static const size_t AGENT_MAX_PASSWORD_LENGTH = 255;

// Guards the engine, the community and the user below. It is released before anything is logged,
// and code that holds it reads those variables directly instead of calling a getter that would
// take it again.
static Mutex s_agentLock;
static SNMP_Engine s_agentEngine;
// A bit set: 1 for version 1, 2 for version 2c and 4 for version 3, so 7 allows all three. It is
// atomic because IsSNMPAgentVersionAllowed tests it without s_agentLock.
static std::atomic<uint32_t> s_agentAllowedVersions{7};
static char s_agentCommunity[AGENT_MAX_COMMUNITY_LENGTH + 1] = "";
static SNMP_SecurityContext s_agentUser;

// Has to run before SetupSNMPAgentUser, which ties the user's keys to the engine stored here. Of
// the configured engine only the ID is carried over.
void InitSNMPAgentEngine()
{
   SNMP_Engine configured = GetLocalSnmpEngine();
   // Two hex digits for each byte of the longest ID, plus the terminating null.
   wchar_t hex[SNMP_MAX_ENGINEID_LEN * 2 + 1];
   {
      LockGuard guard(s_agentLock);
      // Without a stored boot counter the engine counts boots and time from
      // 1970, so that neither goes back when the server restarts.
      s_agentEngine = SNMP_Engine::sinceEpoch(configured.getId(), configured.getIdLength(), time(nullptr));
      s_agentEngine.idToHexW(hex, sizeof(hex) / sizeof(wchar_t));
   }
   ovlog_write_tag(OVLOG_INFO, SNMP_AGENT_DEBUG_TAG, L"Local SNMP engine ID set to %ls", hex);
}

SNMP_Engine GetSNMPAgentEngine()
{
   LockGuard guard(s_agentLock);
   // The return value is built before the guard releases the lock, so a caller can't receive a
   // half-written engine.
   return s_agentEngine;
}

static void SetAgentCommunity(const char *community)
{
   LockGuard guard(s_agentLock);
   // strncpy fills the rest of the 63 bytes with zeros, so nothing of a longer previous community
   // stays behind. It adds no null when the input has 63 bytes or more, which is why the last byte
   // is set separately.
   strncpy(s_agentCommunity, community, AGENT_MAX_COMMUNITY_LENGTH);
   s_agentCommunity[AGENT_MAX_COMMUNITY_LENGTH] = 0;
}

void ReadSNMPAgentSettings()
{
   s_agentAllowedVersions = ConfigReadULong(L"SNMP.Agent.AllowedVersions", 7);
   char community[AGENT_MAX_COMMUNITY_LENGTH + 1];
   ConfigReadStrUTF8(L"SNMP.Agent.CommunityString", community, sizeof(community), "");
   SetAgentCommunity(community);
   // A plain memset on a buffer about to go out of scope could be optimised away; this call is
   // not.
   OPENSSL_cleanse(community, sizeof(community));
}

bool IsSNMPAgentVersionAllowed(SNMP_Version version)
{
   // An unknown version gives 0, which matches no bit and is refused. With a setting of 6, version
   // 1 tests 6 & 1 = 0 and is refused, while version 3 tests 6 & 4 = 4 and passes.
   uint32_t bit = (version == SNMP_VERSION_1) ? 0x1 : (version == SNMP_VERSION_2C) ? 0x2 : (version == SNMP_VERSION_3) ? 0x4 : 0;
   return (s_agentAllowedVersions & bit) != 0;
}

bool IsSNMPAgentCommunity(const char *community)
{
   LockGuard guard(s_agentLock);
   // Without the first test, a request with an empty community would match the empty, unconfigured
   // one.
   return (s_agentCommunity[0] != 0) && !strcmp(community, s_agentCommunity);
}

SNMP_SecurityContext *CopySNMPAgentUser()
{
   LockGuard guard(s_agentLock);
   return new SNMP_SecurityContext(s_agentUser);
}

// The user name is an input to the decryption, so it has to be read before the passwords. The
// output buffer must hold AGENT_MAX_PASSWORD_LENGTH + 1 bytes.
static void ReadAgentPassword(const wchar_t *name, const char *user, char *password)
{
   char stored[AGENT_MAX_PASSWORD_LENGTH + 1];
   ConfigReadStrUTF8(name, stored, sizeof(stored), "");
   DecryptPasswordA(user, stored, password, AGENT_MAX_PASSWORD_LENGTH + 1);
   OPENSSL_cleanse(stored, sizeof(stored));
}

static SNMP_AuthMethod ReadAgentAuthenticationMethod()
{
   int method = ConfigReadInt(L"SNMP.Agent.V3.AuthenticationMethod", 0);
   // The range is checked before the cast, so a number outside the enumeration ends as no
   // authentication.
   if ((method >= SNMP_AUTH_NONE) && (method <= SNMP_AUTH_SHA512))
      return static_cast<SNMP_AuthMethod>(method);
   ovlog_write_tag(OVLOG_WARNING, SNMP_AGENT_DEBUG_TAG,
                   L"Invalid SNMPv3 authentication method %d in built-in SNMP agent configuration, authentication disabled", method);
   return SNMP_AUTH_NONE;
}

static SNMP_EncryptionMethod ReadAgentEncryptionMethod(SNMP_AuthMethod authMethod)
{
   int method = ConfigReadInt(L"SNMP.Agent.V3.EncryptionMethod", 0);
   if ((method < SNMP_ENCRYPT_NONE) || (method > SNMP_ENCRYPT_AES_256))
   {
      ovlog_write_tag(OVLOG_WARNING, SNMP_AGENT_DEBUG_TAG,
                      L"Invalid SNMPv3 encryption method %d in built-in SNMP agent configuration, encryption disabled", method);
      return SNMP_ENCRYPT_NONE;
   }
   // An invalid authentication number has already become SNMP_AUTH_NONE by now, so it switches off
   // a valid encryption method too.
   if ((authMethod == SNMP_AUTH_NONE) && (method != SNMP_ENCRYPT_NONE))
   {
      ovlog_write_tag(OVLOG_WARNING, SNMP_AGENT_DEBUG_TAG,
                      L"SNMPv3 encryption without authentication is not allowed, encryption disabled for built-in SNMP agent");
      return SNMP_ENCRYPT_NONE;
   }
   return static_cast<SNMP_EncryptionMethod>(method);
}

void SetupSNMPAgentUser()
{
   char user[AGENT_MAX_USER_NAME_LENGTH + 1];
   ConfigReadStrUTF8(L"SNMP.Agent.V3.UserName", user, sizeof(user), "orvane");
   char authPassword[AGENT_MAX_PASSWORD_LENGTH + 1], privPassword[AGENT_MAX_PASSWORD_LENGTH + 1];
   ReadAgentPassword(L"SNMP.Agent.V3.AuthenticationPassword", user, authPassword);
   ReadAgentPassword(L"SNMP.Agent.V3.EncryptionPassword", user, privPassword);
   SNMP_AuthMethod authMethod = ReadAgentAuthenticationMethod();
   SNMP_EncryptionMethod privMethod = ReadAgentEncryptionMethod(authMethod);

   SNMP_SecurityContext context(user, authPassword, privPassword, authMethod, privMethod);
   OPENSSL_cleanse(authPassword, sizeof(authPassword));
   OPENSSL_cleanse(privPassword, sizeof(privPassword));
   {
      LockGuard guard(s_agentLock);
      // The engine comes before the key calculation because USM localises keys with the
      // authoritative engine's ID. The finished context is then stored under the same lock, so
      // CopySNMPAgentUser gets either the old user or the new one.
      context.setAuthoritativeEngine(s_agentEngine);
      context.recalculateKeys();
      s_agentUser = context;
   }
   ovlog_write_tag(OVLOG_INFO, SNMP_AGENT_DEBUG_TAG,
                   L"SNMPv3 user for built-in SNMP agent set to \"%hs\" (authentication: %hs, encryption: %hs)", user,
                   SnmpAuthMethodToName(authMethod), SnmpPrivMethodToName(privMethod));
}

// Runs on the thread that changed the setting.
void OnSNMPAgentConfigurationChange(const wchar_t *name, const wchar_t *value)
{
   if (!wcscmp(name, L"SNMP.Agent.CommunityString"))
   {
      char community[AGENT_MAX_COMMUNITY_LENGTH + 1];
      wchar_to_utf8(value, -1, community, sizeof(community));
      SetAgentCommunity(community);
      OPENSSL_cleanse(community, sizeof(community));
   }
   else if (!wcscmp(name, L"SNMP.Agent.AllowedVersions"))
   {
      // The text is read as decimal; text that doesn't start with a number gives 0, which refuses
      // every version.
      s_agentAllowedVersions = static_cast<uint32_t>(wcstoul(value, nullptr, 10));
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 3, L"Allowed SNMP versions for built-in SNMP agent set to 0x%X",
                      static_cast<unsigned>(s_agentAllowedVersions));
   }
   else if (!wcsncmp(name, L"SNMP.Agent.V3.", 14) && IsSNMPAgentRunning())
   {
      // The new value is not used here: the whole user is rebuilt from the configuration, since
      // its keys depend on several of these settings together.
      SetupSNMPAgentUser();
   }
}
