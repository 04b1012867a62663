// The two-factor drivers behind the registry of ovcore-security-2fa.h. A
// method is immutable once made: the registry shares it with callers, who
// use it after the registry's mutex is released.
#pragma once

#include "ovcore-security-2fa.h"

#include <jansson.h>

#include <string>

#define TWO_FACTOR_DEBUG_TAG L"2fa"

class TwoFactorAuthenticationMethod
{
 public:
   TwoFactorAuthenticationMethod(const wchar_t *name, const wchar_t *description, const char *configuration);
   virtual ~TwoFactorAuthenticationMethod() = default;

   const wchar_t *getName() const { return m_name.c_str(); }
   const wchar_t *getDescription() const { return m_description.c_str(); }
   // UTF-8 as stored; null when there is none.
   const char *getConfiguration() const { return m_hasConfiguration ? m_configuration.c_str() : nullptr; }
   bool isValid() const { return m_valid; }

   virtual const wchar_t *getDriverName() const = 0;
   virtual std::unique_ptr<TwoFactorAuthenticationToken> prepareChallenge(uint32_t userId) const = 0;
   virtual bool validateResponse(const TwoFactorAuthenticationToken &token, uint32_t response, uint32_t userId) const = 0;
   virtual TwoFactorBindingSettings getBindingInfo(const json_t *binding) const = 0;
   // Writes the client's settings into the binding object.
   virtual void updateBinding(json_t *binding, const TwoFactorBindingSettings &settings) const = 0;

 protected:
   bool m_valid = false;

 private:
   std::wstring m_name;
   std::wstring m_description;
   std::string m_configuration;
   bool m_hasConfiguration;
};

// The drivers; null for a driver name neither knows (compared case-sensitively).
std::shared_ptr<TwoFactorAuthenticationMethod> CreateTOTPMethod(const wchar_t *name, const wchar_t *description,
                                                                const char *configuration);
std::shared_ptr<TwoFactorAuthenticationMethod> CreateMessageMethod(const wchar_t *name, const wchar_t *description,
                                                                   const char *configuration);

// The registered method of that name, shared; null when there is none.
std::shared_ptr<TwoFactorAuthenticationMethod> Find2FAMethod(const wchar_t *name);

// The user's binding to the method parsed, or null when there is none.
// *text (may be null) gets the stored text it came from.
json_t *LoadBinding(uint32_t userId, const wchar_t *methodName, std::shared_ptr<const std::string> *text);
// A text entry of the binding; defaultValue when it is absent or no text.
std::wstring BindingText(const json_t *binding, const char *key, const wchar_t *defaultValue);
// A boolean entry: true, or a text "true", "yes" or "1".
bool BindingFlag(const json_t *binding, const char *key);

time_t TwoFactorNow();
// A trusted-device token for the user, stored as its hash; empty when none
// can be stored or trusted devices are off.
std::vector<uint8_t> IssueTrustedDeviceToken(uint32_t userId);
// The first non-loopback address through the hook; empty without one.
String TwoFactorLocalAddress();
// Through the hook; false (logged) when no sender is set.
bool Send2FAMessage(const wchar_t *channel, const wchar_t *recipients, const wchar_t *subject, const wchar_t *body);
