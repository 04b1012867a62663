// SNMP security: the authoritative engine record and the security context
// (community for v1/v2c, USM user with authentication and privacy for v3).
//
// USM keys are localised from the passwords (RFC 3414 A.2 password-to-key,
// RFC 7860 for the SHA-2 family) once per engine and cached; they are
// recalculated when the engine, a password or a method changes. HMAC
// digests are truncated as the RFCs say: 12 octets for MD5 and SHA-1, 16 for
// SHA-224, 24 for SHA-256, 32 for SHA-384, 48 for SHA-512.
// Privacy: DES-CBC (RFC 3414), AES-128-CFB (RFC 3826). AES-192 and AES-256
// extend the localised key the "Blumenthal" way (draft-blumenthal-aes-usm-04
// section 3.1.2.1: append H(Kul) and repeat), which is what Debian's
// net-snmp names "AES-192" and "AES-256"; keys shorter than needed after
// localisation are extended that way, exactly as the peer does.
//
// A context is a value type (copyable); one instance is not thread-safe for
// concurrent change, so each transport owns its own copy. Passwords and keys
// are wiped from memory when a context is destroyed or changed.
#pragma once
#include <ovsnmp-codes.h>
#include <time.h>

#define SNMP_MAX_ENGINEID_LEN 256
#define SNMP_MAX_SECRET_LEN 256
#define SNMP_MAX_AUTH_KEY_LEN 64
#define SNMP_MAX_PRIV_KEY_LEN 64

// Authoritative SNMP engine: id, boots and time, with the local time when the
// time was learned so that the current engine time can be estimated. A fixed
// size record so that callers can copy it as a block.
class SNMP_Engine
{
public:
   SNMP_Engine();
   SNMP_Engine(const BYTE *id, size_t idLength, int32_t engineBoots = 0, int32_t engineTime = 0);
   // An authoritative engine whose boots and time count the seconds since
   // 1970 up to now, so that they never go back across restarts without a
   // stored boot counter: the time holds the low 31 bits, the boots the rest.
   static SNMP_Engine sinceEpoch(const BYTE *id, size_t idLength, time_t now);

   const BYTE *getId() const { return m_id; }
   size_t getIdLength() const { return m_idLength; }
   int32_t getBoots() const { return m_engineBoots; }
   // Engine time as received.
   int32_t getTime() const { return m_engineTime; }
   // Engine time and boots now: the received time plus the seconds since it
   // was learned, starting a new boot where the time passes its largest
   // value, 2147483647.
   int32_t getAdjustedTime() const;
   int32_t getAdjustedBoots() const;
   time_t getSyncTime() const { return m_syncTime; }

   void setBoots(int32_t boots) { m_engineBoots = boots; }
   // Sets the engine time and takes now as its synchronisation time.
   void setTime(int32_t engineTime);
   void setTime(int32_t engineTime, time_t syncTime)
   {
      m_engineTime = engineTime;
      m_syncTime = syncTime;
   }

   bool equalsId(const SNMP_Engine &other) const;
   // Lower-case hexadecimal id into the caller's buffer (cut to size); "" for no id.
   char *idToHexA(char *buffer, size_t bufferSize) const;
   wchar_t *idToHexW(wchar_t *buffer, size_t bufferSize) const;

private:
   BYTE m_id[SNMP_MAX_ENGINEID_LEN];
   size_t m_idLength;
   int32_t m_engineBoots;
   int32_t m_engineTime;
   time_t m_syncTime;
};
static_assert(sizeof(SNMP_Engine) == 280, "engine records are stored and copied as 280-byte blocks");

class SNMP_SecurityContext
{
public:
   // Community model with an empty community: the library has no built-in
   // credential, callers always say which one to present.
   SNMP_SecurityContext();
   explicit SNMP_SecurityContext(const char *community);
   SNMP_SecurityContext(const char *user, const char *authPassword, SNMP_AuthMethod authMethod);
   SNMP_SecurityContext(const char *user, const char *authPassword, const char *privPassword, SNMP_AuthMethod authMethod,
                        SNMP_EncryptionMethod privMethod);
   SNMP_SecurityContext(const SNMP_SecurityContext &src);
   SNMP_SecurityContext &operator=(const SNMP_SecurityContext &src);
   ~SNMP_SecurityContext();

   SNMP_SecurityModel getSecurityModel() const { return m_securityModel; }
   void setSecurityModel(SNMP_SecurityModel model) { m_securityModel = model; }

   // Community and USM user name share one field: the name the context
   // presents to the agent.
   const char *getCommunity() const { return m_authName; }
   const char *getUserName() const { return m_authName; }
   void setCommunity(const char *community);
   void setUserName(const char *user) { setCommunity(user); }

   const char *getAuthPassword() const { return m_authPassword; }
   const char *getPrivPassword() const { return m_privPassword; }
   void setAuthPassword(const char *password);
   void setPrivPassword(const char *password);

   SNMP_AuthMethod getAuthMethod() const { return m_authMethod; }
   SNMP_EncryptionMethod getPrivMethod() const { return m_privMethod; }
   void setAuthMethod(SNMP_AuthMethod method);
   void setPrivMethod(SNMP_EncryptionMethod method);
   // Privacy without authentication is not a USM security level; such a
   // context is used without privacy.
   bool needAuthentication() const { return m_securityModel == SNMP_SECURITY_MODEL_USM && m_authMethod != SNMP_AUTH_NONE; }
   bool needEncryption() const { return needAuthentication() && m_privMethod != SNMP_ENCRYPT_NONE; }
   // Truncated digest length of the authentication method (0 for none).
   size_t getSignatureSize() const;

   const char *getContextName() const { return m_contextName; }
   void setContextName(const char *name);

   const SNMP_Engine &getAuthoritativeEngine() const { return m_authoritativeEngine; }
   void setAuthoritativeEngine(const SNMP_Engine &engine);
   // Keeps the keys when only boots or time changed.
   void updateEngineTime(int32_t boots, int32_t engineTime);

   // Localises the keys for the current engine; called by the setters above
   // and lazily by the encoder and parser.
   void recalculateKeys();
   // Localised keys; valid after recalculateKeys (length 0 when not usable).
   const BYTE *getAuthKey() const { return m_authKey; }
   size_t getAuthKeyLength() const { return m_authKeyLength; }
   const BYTE *getPrivKey() const { return m_privKey; }
   size_t getPrivKeyLength() const { return m_privKeyLength; }
   bool keysValid() const { return m_keysValid; }

private:
   void copyFrom(const SNMP_SecurityContext &src);
   void wipe();
   void invalidateKeys();
   static void setText(char *field, const char *value, size_t size);

   SNMP_SecurityModel m_securityModel = SNMP_SECURITY_MODEL_COMMUNITY;
   char m_authName[SNMP_MAX_SECRET_LEN] = {};
   char m_authPassword[SNMP_MAX_SECRET_LEN] = {};
   char m_privPassword[SNMP_MAX_SECRET_LEN] = {};
   char m_contextName[SNMP_MAX_SECRET_LEN] = {};
   SNMP_AuthMethod m_authMethod = SNMP_AUTH_NONE;
   SNMP_EncryptionMethod m_privMethod = SNMP_ENCRYPT_NONE;
   SNMP_Engine m_authoritativeEngine;
   BYTE m_authKey[SNMP_MAX_AUTH_KEY_LEN] = {};
   size_t m_authKeyLength = 0;
   BYTE m_privKey[SNMP_MAX_PRIV_KEY_LEN] = {};
   size_t m_privKeyLength = 0;
   bool m_keysValid = false;
};
