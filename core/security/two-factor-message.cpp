// The "Message" driver: a six-digit code sent to the user through the
// notification channel the method's configuration names
// ("/MethodConfiguration/ChannelName").
#include "two-factor-internal.h"
#include "ovcore-security-users.h"

#include <ovconfig.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrandom.h>

#include <cstring>

namespace
{
// Sends a random six-digit code over the configured channel and later checks the user's reply
// against it. The constructor reads the channel name once; prepareChallenge then sends a code and
// hands it back inside a token, and validateResponse compares the reply with that token. The
// method itself keeps nothing about a challenge, so the caller must hold the token between the two
// calls.
const wchar_t DEFAULT_SUBJECT[] = L"Orvane two-factor authentication code";

class MessageToken : public TwoFactorAuthenticationToken
{
 public:
   MessageToken(const wchar_t *methodName, uint32_t code) : TwoFactorAuthenticationToken(methodName), m_code(code) {}
   uint32_t getCode() const { return m_code; }

 private:
   uint32_t m_code;
};

class MessageAuthMethod : public TwoFactorAuthenticationMethod
{
 public:
   MessageAuthMethod(const wchar_t *name, const wchar_t *description, const char *configuration)
       : TwoFactorAuthenticationMethod(name, description, configuration)
   {
      Config config;
      const char *text = (configuration != nullptr) ? configuration : "";
      if (!config.loadConfigFromMemory(text, strlen(text), L"MethodConfiguration", nullptr, false, false))
      {
         // The text is not logged: a channel's configuration may carry its credentials.
         ovlog_write_tag(OVLOG_WARNING, TWO_FACTOR_DEBUG_TAG, L"Configuration parsing failed for two-factor authentication method \"%ls\"",
                         name);
         return;
      }
      const wchar_t *channel = config.getValue(L"/MethodConfiguration/ChannelName");
      if ((channel == nullptr) || (*channel == 0))
      {
         ovlog_write_tag(OVLOG_WARNING, TWO_FACTOR_DEBUG_TAG, L"Missing channel name in configuration of 2FA method \"%ls\"", name);
         return;
      }
      m_channelName = std::wstring(channel).substr(0, 63);
      // Set last, so both early returns leave the base class default of false. The object still
      // exists then, and the registry lists it as not valid.
      m_valid = true;
   }

   const wchar_t *getDriverName() const override { return L"Message"; }

   std::unique_ptr<TwoFactorAuthenticationToken> prepareChallenge(uint32_t userId) const override
   {
      json_t *binding = LoadBinding(userId, getName(), nullptr);
      if (binding == nullptr)
         return nullptr;
      uint32_t random;
      GenerateRandomBytes(&random, sizeof(random));
      // Keeps the code within 0 to 999999. A random value of 4000000007 gives 7, which is sent as
      // 000007; the token holds the number 7, so the leading zeros play no part in the comparison.
      uint32_t code = random % 1000000;
      wchar_t body[16];
      swprintf(body, 16, L"`%06u`", code);
      wchar_t loginName[64];
      ResolveUserId(userId, loginName, true);
      // The login name stands in when the binding has no text entry for the recipient. Both texts
      // are copied into strings here, so the binding can be released before sending.
      std::wstring recipient = BindingText(binding, "Recipient", loginName);
      std::wstring subject = BindingText(binding, "Subject", DEFAULT_SUBJECT);
      json_decref(binding);
      Send2FAMessage(m_channelName.c_str(), recipient.c_str(), subject.c_str(), body);
      return std::make_unique<MessageToken>(getName(), code);
   }

   bool validateResponse(const TwoFactorAuthenticationToken &token, uint32_t response, uint32_t) const override
   {
      // The cast gives null for a token made by another driver, which is then refused instead of
      // being read as a message token.
      auto message = dynamic_cast<const MessageToken *>(&token);
      return (message != nullptr) && (message->getCode() == response);
   }

   TwoFactorBindingSettings getBindingInfo(const json_t *binding) const override
   {
      return {{L"Recipient", BindingText(binding, "Recipient", L"")}, {L"Subject", BindingText(binding, "Subject", L"")}};
   }

   void updateBinding(json_t *binding, const TwoFactorBindingSettings &settings) const override
   {
      for (const char *key : {"Recipient", "Subject"})
      {
         // Widening byte by byte is enough because both keys are plain ASCII. A setting the client
         // left out is written as empty text, replacing the earlier value.
         std::wstring wideKey(key, key + strlen(key));
         auto setting = settings.find(wideKey);
         json_object_set_new(binding, key, json_string_w((setting != settings.end()) ? setting->second.c_str() : L""));
      }
   }

 private:
   std::wstring m_channelName;
};
} // namespace

std::shared_ptr<TwoFactorAuthenticationMethod> CreateMessageMethod(const wchar_t *name, const wchar_t *description,
                                                                   const char *configuration)
{
   return std::make_shared<MessageAuthMethod>(name, description, configuration);
}
