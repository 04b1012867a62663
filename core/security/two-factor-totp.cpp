// The "TOTP" driver: six-digit codes of 30-second steps (HMAC-SHA-1 with
// dynamic truncation) over a 64-byte secret per user. A new secret is offered
// as a provisioning URI until the user proves it with a code. A step is
// accepted once per binding: the last accepted step is kept with the secret,
// and the binding is replaced only if no other check changed it meanwhile.
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-stored-secrets.h"
#include "ovcore-objects-macros.h"
#include "ovcore-security-users.h"
#include "two-factor-internal.h"

#include <ovbase32.h>
#include <ovjson.h>
#include <ovrandom.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <optional>

namespace
{
constexpr size_t SECRET_SIZE = 64;
constexpr int64_t TIME_STEP = 30;
// Steps before the current one whose codes are still accepted (clock drift,
// typing time); later steps never are.
constexpr int64_t PAST_STEPS = 2;
// Checks racing on one binding retry this often before the response is refused.
constexpr int REPLACE_ATTEMPTS = 8;

uint32_t TotpCode(const uint8_t *secret, uint64_t counter)
{
   uint8_t message[8];
   for (int i = 7; i >= 0; i--, counter >>= 8)
      message[i] = static_cast<uint8_t>(counter & 0xFF);
   uint8_t digest[EVP_MAX_MD_SIZE];
   unsigned int length = 0;
   HMAC(EVP_sha1(), secret, SECRET_SIZE, message, sizeof(message), digest, &length);
   int offset = digest[19] & 0x0F;
   uint32_t value = (static_cast<uint32_t>(digest[offset] & 0x7F) << 24) | (static_cast<uint32_t>(digest[offset + 1]) << 16) |
                    (static_cast<uint32_t>(digest[offset + 2]) << 8) | digest[offset + 3];
   return value % 1000000;
}

// The oldest step of the window whose code is the response and which comes
// after the last accepted one.
std::optional<int64_t> MatchingStep(const uint8_t *secret, uint32_t response, int64_t lastAccepted)
{
   int64_t current = TwoFactorNow() / TIME_STEP;
   for (int64_t step = current - PAST_STEPS; step <= current; step++)
   {
      if ((step > lastAccepted) && (TotpCode(secret, static_cast<uint64_t>(step)) == response))
         return step;
   }
   return std::nullopt;
}

std::wstring SecretLogin(uint32_t userId)
{
   return L"2fa/" + std::to_wstring(userId);
}

// The binding's proven secret; none when it has no usable one.
bool StoredSecret(const json_t *binding, uint32_t userId, uint8_t *secret)
{
   if (!BindingFlag(binding, "Initialized"))
      return false;
   std::wstring stored = BindingText(binding, "Secret", L"");
   String hex = DecryptStoredSecret(SecretLogin(userId).c_str(), stored.c_str());
   bool valid = (hex.length() == SECRET_SIZE * 2) && (StrToBinW(hex.cstr(), secret, SECRET_SIZE) == SECRET_SIZE);
   OPENSSL_cleanse(const_cast<wchar_t *>(hex.cstr()), hex.length() * sizeof(wchar_t));
   return valid;
}

bool StoreSecret(json_t *binding, uint32_t userId, const uint8_t *secret)
{
   wchar_t hex[SECRET_SIZE * 2 + 1];
   BinToStrW(secret, SECRET_SIZE, hex);
   String stored;
   bool encrypted = EncryptStoredSecret(SecretLogin(userId).c_str(), hex, &stored);
   OPENSSL_cleanse(hex, sizeof(hex));
   if (encrypted)
      json_object_set_new(binding, "Secret", json_string_w(stored.cstr()));
   return encrypted;
}

// "Orvane (<Server.Name>)", or the server's address in the parentheses when
// the setting is empty.
String IssuerLabel()
{
   wchar_t serverName[240];
   ConfigReadStr(L"Server.Name", serverName, 240, L"");
   StringBuffer label(L"Orvane (");
   label.append((serverName[0] != 0) ? String(serverName) : TwoFactorLocalAddress());
   label.append(L")");
   return String(label);
}

class TOTPToken : public TwoFactorAuthenticationToken
{
 public:
   TOTPToken(const wchar_t *methodName, const uint8_t *secret, const wchar_t *loginName, bool newSecret)
       : TwoFactorAuthenticationToken(methodName), m_newSecret(newSecret)
   {
      memcpy(m_secret, secret, SECRET_SIZE);
      if (newSecret)
         m_qrText = provisioningText(loginName);
   }
   ~TOTPToken() override
   {
      OPENSSL_cleanse(m_secret, sizeof(m_secret));
      OPENSSL_cleanse(m_qrText.data(), m_qrText.size() * sizeof(wchar_t));
   }

   const wchar_t *getQRText() const override { return m_newSecret ? m_qrText.c_str() : nullptr; }
   const uint8_t *getSecret() const { return m_secret; }
   bool isNewSecret() const { return m_newSecret; }

 private:
   // The login name is percent-encoded like the label, so that a name with
   // "?", "&" or "#" cannot break the URI.
   std::wstring provisioningText(const wchar_t *loginName) const
   {
      String label = PercentEncoded(IssuerLabel());
      std::string secret = Base32Encode(m_secret, SECRET_SIZE);
      std::wstring text = L"otpauth://totp/";
      text.append(label.cstr()).append(L":").append(PercentEncoded(loginName).cstr());
      text.append(L"?issuer=").append(label.cstr()).append(L"&digits=6&algorithm=SHA1&secret=");
      text.append(secret.begin(), secret.end());
      OPENSSL_cleanse(secret.data(), secret.size());
      return text;
   }

   uint8_t m_secret[SECRET_SIZE];
   bool m_newSecret;
   std::wstring m_qrText;
};

class TOTPAuthMethod : public TwoFactorAuthenticationMethod
{
 public:
   TOTPAuthMethod(const wchar_t *name, const wchar_t *description, const char *configuration)
       : TwoFactorAuthenticationMethod(name, description, configuration)
   {
      m_valid = true;
   }

   const wchar_t *getDriverName() const override { return L"TOTP"; }

   std::unique_ptr<TwoFactorAuthenticationToken> prepareChallenge(uint32_t userId) const override
   {
      json_t *binding = LoadBinding(userId, getName(), nullptr);
      if (binding == nullptr)
         return nullptr;
      uint8_t secret[SECRET_SIZE];
      bool newSecret = !StoredSecret(binding, userId, secret);
      json_decref(binding);
      if (newSecret)
         GenerateRandomBytes(secret, SECRET_SIZE);
      wchar_t loginName[64];
      ResolveUserId(userId, loginName, true);
      auto token = std::make_unique<TOTPToken>(getName(), secret, loginName, newSecret);
      OPENSSL_cleanse(secret, sizeof(secret));
      return token;
   }

   bool validateResponse(const TwoFactorAuthenticationToken &token, uint32_t response, uint32_t userId) const override
   {
      auto totp = dynamic_cast<const TOTPToken *>(&token);
      if (totp == nullptr)
         return false;
      for (int attempt = 0; attempt < REPLACE_ATTEMPTS; attempt++)
      {
         std::shared_ptr<const std::string> current;
         json_t *binding = LoadBinding(userId, getName(), &current);
         if (binding == nullptr)
            return false;
         json_t *last = json_object_get(binding, "LastCounter");
         int64_t lastAccepted = (!totp->isNewSecret() && json_is_integer(last)) ? json_integer_value(last) : INT64_MIN;
         std::optional<int64_t> step = MatchingStep(totp->getSecret(), response, lastAccepted);
         bool stored = step.has_value() && StoreSecret(binding, userId, totp->getSecret());
         std::string updated;
         if (stored)
         {
            json_object_set_new(binding, "Initialized", json_true());
            json_object_set_new(binding, "LastCounter", json_integer(*step));
            char *text = json_dumps(binding, JSON_COMPACT);
            updated = text;
            free(text);
         }
         json_decref(binding);
         if (!stored)
            return false;
         if (ReplaceUser2FABinding(userId, getName(), current, updated))
            return true;
      }
      return false;
   }

   TwoFactorBindingSettings getBindingInfo(const json_t *binding) const override
   {
      return {{L"Initialized", BindingFlag(binding, "Initialized") ? L"true" : L"false"}};
   }

   void updateBinding(json_t *binding, const TwoFactorBindingSettings &settings) const override
   {
      auto initialized = settings.find(L"Initialized");
      bool value = (initialized != settings.end()) &&
                   ((initialized->second == L"true") || (initialized->second == L"1") || (initialized->second == L"yes"));
      json_object_set_new(binding, "Initialized", json_boolean(value));
   }
};
} // namespace

std::shared_ptr<TwoFactorAuthenticationMethod> CreateTOTPMethod(const wchar_t *name, const wchar_t *description, const char *configuration)
{
   return std::make_shared<TOTPAuthMethod>(name, description, configuration);
}
