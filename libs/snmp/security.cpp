// The authoritative engine (id, boots, time kept running since the last sync) and the security
// context, whose localised keys are dropped when the engine, a password or a method changes.
#include "ovsnmp-security.h"
#include "usm.h"
#include <openssl/crypto.h>
#include <algorithm>
#include <stdio.h>

// Keeps the clock of an authoritative SNMPv3 engine and the credentials and keys used with it. The
// engine stores a received time together with the local moment it arrived, and its getters work
// out the current boots and time from the two. The context derives localised keys in
// recalculateKeys() alone; changing an input of that derivation wipes them and clears m_keysValid,
// after which recalculateKeys() has to run again. New boots or time values leave the keys alone.
SNMP_Engine::SNMP_Engine() : m_id{}, m_idLength(0), m_engineBoots(0), m_engineTime(0), m_syncTime(time(nullptr))
{
}

// An id longer than SNMP_MAX_ENGINEID_LEN is cut to that length. The given time counts on from the
// moment of construction.
SNMP_Engine::SNMP_Engine(const BYTE *id, size_t idLength, int32_t engineBoots, int32_t engineTime)
   : m_id{}, m_idLength((idLength < SNMP_MAX_ENGINEID_LEN) ? idLength : SNMP_MAX_ENGINEID_LEN), m_engineBoots(engineBoots),
     m_engineTime(engineTime), m_syncTime(time(nullptr))
{
   if (m_idLength > 0)
      memcpy(m_id, id, m_idLength);
}

// Engine time runs from 0 to 2^31 - 1 seconds; after that it starts over and the boots count rises
// by one.
static constexpr int64_t ENGINE_TIME_PERIOD = INT64_C(1) << 31;

// Takes boots and time from one steadily growing number, so a restart does not step back as long
// as the clock does not. For now = 2^31 + 5 the result is boots 1, time 5.
SNMP_Engine SNMP_Engine::sinceEpoch(const BYTE *id, size_t idLength, time_t now)
{
   int64_t seconds = std::max<int64_t>(now, 1);
   // Time 0 reads as "no time"; a boot that would start at 0 starts at 1.
   int32_t engineTime = std::max<int32_t>(static_cast<int32_t>(seconds % ENGINE_TIME_PERIOD), 1);
   return SNMP_Engine(id, idLength, static_cast<int32_t>(seconds / ENGINE_TIME_PERIOD), engineTime);
}

// The received time plus the seconds since, which may run past one boot.
static int64_t RunningTime(int32_t engineTime, time_t syncTime)
{
   // A local clock that was set back counts as no time passed, so the engine time never falls
   // below the received value.
   return static_cast<int64_t>(engineTime) + std::max<int64_t>(time(nullptr) - syncTime, 0);
}

int32_t SNMP_Engine::getAdjustedTime() const
{
   return (m_engineTime == 0) ? 0 : static_cast<int32_t>(RunningTime(m_engineTime, m_syncTime) % ENGINE_TIME_PERIOD);
}

// Rises with each period the running time has passed. A time of 2147483640 received 10 seconds ago
// gives 2147483650, which is one more boot here and time 2 in getAdjustedTime(). The sum is formed
// in 64 bits and capped at INT32_MAX.
int32_t SNMP_Engine::getAdjustedBoots() const
{
   if (m_engineTime == 0)
      return m_engineBoots;
   return static_cast<int32_t>(std::min<int64_t>(m_engineBoots + RunningTime(m_engineTime, m_syncTime) / ENGINE_TIME_PERIOD, INT32_MAX));
}

void SNMP_Engine::setTime(int32_t engineTime)
{
   m_engineTime = engineTime;
   // Both fields have to change together, or the seconds since the previous sync would be added to
   // the new time.
   m_syncTime = time(nullptr);
}

bool SNMP_Engine::equalsId(const SNMP_Engine &other) const
{
   return m_idLength == other.m_idLength && memcmp(m_id, other.m_id, m_idLength) == 0;
}

template <typename C> static C *IdToHex(const BYTE *id, size_t length, C *buffer, size_t bufferSize)
{
   if (bufferSize == 0)
      return buffer;
   static const char digits[] = "0123456789abcdef";
   size_t pos = 0;
   // Writes whole bytes only, with room left for the terminator: a buffer of 6 characters takes 2
   // bytes as 4 digits.
   for (size_t i = 0; i < length && pos + 2 < bufferSize; i++)
   {
      buffer[pos++] = static_cast<C>(digits[id[i] >> 4]);
      buffer[pos++] = static_cast<C>(digits[id[i] & 0x0F]);
   }
   buffer[pos] = 0;
   return buffer;
}

char *SNMP_Engine::idToHexA(char *buffer, size_t bufferSize) const
{
   return IdToHex(m_id, m_idLength, buffer, bufferSize);
}

wchar_t *SNMP_Engine::idToHexW(wchar_t *buffer, size_t bufferSize) const
{
   return IdToHex(m_id, m_idLength, buffer, bufferSize);
}

SNMP_SecurityContext::SNMP_SecurityContext() = default;

SNMP_SecurityContext::SNMP_SecurityContext(const char *community)
{
   setCommunity(community);
}

SNMP_SecurityContext::SNMP_SecurityContext(const char *user, const char *authPassword, SNMP_AuthMethod authMethod)
   : m_securityModel(SNMP_SECURITY_MODEL_USM), m_authMethod(authMethod)
{
   // The user name shares m_authName with the community string; the security model tells which of
   // them it is.
   setCommunity(user);
   setAuthPassword(authPassword);
}

SNMP_SecurityContext::SNMP_SecurityContext(const char *user, const char *authPassword, const char *privPassword,
                                           SNMP_AuthMethod authMethod, SNMP_EncryptionMethod privMethod)
   : m_securityModel(SNMP_SECURITY_MODEL_USM), m_authMethod(authMethod), m_privMethod(privMethod)
{
   setCommunity(user);
   setAuthPassword(authPassword);
   setPrivPassword(privPassword);
}

SNMP_SecurityContext::SNMP_SecurityContext(const SNMP_SecurityContext &src)
{
   copyFrom(src);
}

SNMP_SecurityContext &SNMP_SecurityContext::operator=(const SNMP_SecurityContext &src)
{
   // Copying onto itself would hand memcpy overlapping memory, which is undefined.
   if (this != &src)
      copyFrom(src);
   return *this;
}

SNMP_SecurityContext::~SNMP_SecurityContext()
{
   wipe();
}

// The localised keys are copied along with m_keysValid, so a copy of a ready context needs no new
// derivation. A field added to the class has to be added here too, since both copy operations rely
// on this method.
void SNMP_SecurityContext::copyFrom(const SNMP_SecurityContext &src)
{
   m_securityModel = src.m_securityModel;
   memcpy(m_authName, src.m_authName, sizeof(m_authName));
   memcpy(m_authPassword, src.m_authPassword, sizeof(m_authPassword));
   memcpy(m_privPassword, src.m_privPassword, sizeof(m_privPassword));
   memcpy(m_contextName, src.m_contextName, sizeof(m_contextName));
   m_authMethod = src.m_authMethod;
   m_privMethod = src.m_privMethod;
   m_authoritativeEngine = src.m_authoritativeEngine;
   memcpy(m_authKey, src.m_authKey, sizeof(m_authKey));
   m_authKeyLength = src.m_authKeyLength;
   memcpy(m_privKey, src.m_privKey, sizeof(m_privKey));
   m_privKeyLength = src.m_privKeyLength;
   m_keysValid = src.m_keysValid;
}

void SNMP_SecurityContext::wipe()
{
   // Unlike a plain memset before destruction, this call is not optimised away.
   OPENSSL_cleanse(m_authPassword, sizeof(m_authPassword));
   OPENSSL_cleanse(m_privPassword, sizeof(m_privPassword));
   invalidateKeys();
}

void SNMP_SecurityContext::invalidateKeys()
{
   OPENSSL_cleanse(m_authKey, sizeof(m_authKey));
   OPENSSL_cleanse(m_privKey, sizeof(m_privKey));
   m_authKeyLength = 0;
   m_privKeyLength = 0;
   m_keysValid = false;
}

void SNMP_SecurityContext::setText(char *field, const char *value, size_t size)
{
   // Clears the whole field first, so a shorter value leaves no tail of the old one. The value
   // must therefore not point into the field itself. Null leaves the field empty, and a text that
   // is too long is cut to size - 1 characters.
   OPENSSL_cleanse(field, size);
   if (value != nullptr)
      snprintf(field, size, "%s", value);
}

void SNMP_SecurityContext::setCommunity(const char *community)
{
   // The name is no input to the key derivation, so the keys stay valid.
   setText(m_authName, community, sizeof(m_authName));
}

void SNMP_SecurityContext::setAuthPassword(const char *password)
{
   setText(m_authPassword, password, sizeof(m_authPassword));
   invalidateKeys();
}

void SNMP_SecurityContext::setPrivPassword(const char *password)
{
   setText(m_privPassword, password, sizeof(m_privPassword));
   invalidateKeys();
}

void SNMP_SecurityContext::setAuthMethod(SNMP_AuthMethod method)
{
   m_authMethod = method;
   invalidateKeys();
}

void SNMP_SecurityContext::setPrivMethod(SNMP_EncryptionMethod method)
{
   m_privMethod = method;
   invalidateKeys();
}

void SNMP_SecurityContext::setContextName(const char *name)
{
   setText(m_contextName, name, sizeof(m_contextName));
}

size_t SNMP_SecurityContext::getSignatureSize() const
{
   return UsmDigestSize(m_authMethod);
}

void SNMP_SecurityContext::setAuthoritativeEngine(const SNMP_Engine &engine)
{
   // Compared before the assignment below overwrites the old id. The same engine with new boots or
   // time keeps its keys, as they depend on the id only.
   bool sameId = m_authoritativeEngine.equalsId(engine);
   m_authoritativeEngine = engine;
   if (!sameId)
      invalidateKeys();
}

void SNMP_SecurityContext::updateEngineTime(int32_t boots, int32_t engineTime)
{
   m_authoritativeEngine.setBoots(boots);
   m_authoritativeEngine.setTime(engineTime);
}

void SNMP_SecurityContext::recalculateKeys()
{
   // Starting from the invalid state means that every early return below leaves m_keysValid false.
   invalidateKeys();
   if (m_authMethod == SNMP_AUTH_NONE || m_authoritativeEngine.getIdLength() == 0)
      return;
   const BYTE *engineId = m_authoritativeEngine.getId();
   size_t engineIdLength = m_authoritativeEngine.getIdLength();
   if (!UsmLocalizeKey(m_authMethod, m_authPassword, engineId, engineIdLength, m_authKey, &m_authKeyLength))
      return;
   // The privacy key is localised with the hash of the authentication method, so without
   // authentication there is no privacy key either.
   if (m_privMethod != SNMP_ENCRYPT_NONE &&
       !UsmLocalizePrivKey(m_authMethod, m_privMethod, m_privPassword, engineId, engineIdLength, m_privKey, &m_privKeyLength))
      return;
   m_keysValid = true;
}
