// Challenges and their checks, and the bindings as the drivers see them. The
// method is found under the registry's mutex and used after it is released,
// so a message sent through a slow channel holds up no other login.
#include "ovcore-security-users.h"
#include "two-factor-internal.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <optional>

#include <strings.h>

namespace
{
// The three hooks are null until their setters run, and each reader has an answer for null:
// sending fails, the address is empty and the time is the system's. They are atomic because
// setters and logins may run on different threads.
std::atomic<TwoFactorMessageSender> s_messageSender{nullptr};
std::atomic<LocalAddressProvider> s_localAddressProvider{nullptr};
std::atomic<time_t (*)()> s_clock{nullptr};

// The response as a number: one to nine decimal digits, nothing else, so
// that an empty or garbled response never reads as the code 000000.
std::optional<uint32_t> ResponseNumber(const wchar_t *response)
{
   // Nine digits give at most 999999999, which fits in 32 bits, so the sum below cannot overflow.
   if ((response == nullptr) || (*response == 0) || (wcslen(response) > 9))
      return std::nullopt;
   uint32_t value = 0;
   for (const wchar_t *c = response; *c != 0; c++)
   {
      if ((*c < L'0') || (*c > L'9'))
         return std::nullopt;
      // Leading zeros vanish: "042" goes through 0 and 4 to 42, so a code is compared by its value
      // and not by its text.
      value = value * 10 + static_cast<uint32_t>(*c - L'0');
   }
   return value;
}

// The result is an object whatever the text holds, with a new empty one in place of text that does
// not parse or is, say, an array. The caller releases it.
json_t *ParseBinding(const std::string &text)
{
   json_t *binding = json_loads(text.c_str(), 0, nullptr);
   if ((binding != nullptr) && !json_is_object(binding))
   {
      json_decref(binding);
      binding = nullptr;
   }
   return (binding != nullptr) ? binding : json_object();
}
} // namespace

// Gives null when the method is unknown or not valid. The caller owns the token and passes it to
// Validate2FAResponse later, where the method is looked up again by the name the token carries.
std::unique_ptr<TwoFactorAuthenticationToken> Prepare2FAChallenge(const wchar_t *methodName, uint32_t userId)
{
   std::shared_ptr<TwoFactorAuthenticationMethod> method = Find2FAMethod(methodName);
   if ((method == nullptr) || !method->isValid())
      return nullptr;
   return method->prepareChallenge(userId);
}

bool Validate2FAResponse(const TwoFactorAuthenticationToken *token, const wchar_t *response, uint32_t userId,
                         std::vector<uint8_t> *trustedDeviceToken)
{
   // Emptied before any check, so a caller that reuses the vector does not find an old token in it
   // after a refusal.
   if (trustedDeviceToken != nullptr)
      trustedDeviceToken->clear();
   if (token == nullptr)
      return false;
   std::shared_ptr<TwoFactorAuthenticationMethod> method = Find2FAMethod(token->getMethodName());
   std::optional<uint32_t> number = ResponseNumber(response);
   // The order matters: the method is tested before it is called, and the number is known to exist
   // before it is read. Whichever check fails, the refusal below is counted as one failed login;
   // only a null token returns without being counted.
   bool accepted = (method != nullptr) && method->isValid() && number.has_value() && method->validateResponse(*token, *number, userId);
   if (!accepted)
   {
      IncreaseUserAuthFailures(userId);
      return false;
   }
   // This may leave the vector empty, for example when the TTL is 0, and the response is accepted
   // all the same.
   if (trustedDeviceToken != nullptr)
      *trustedDeviceToken = IssueTrustedDeviceToken(userId);
   return true;
}

std::optional<TwoFactorBindingSettings> Get2FAMethodBindingInfo(const wchar_t *methodName, const std::string &binding)
{
   std::shared_ptr<TwoFactorAuthenticationMethod> method = Find2FAMethod(methodName);
   // Only an unknown method gives no value. Unlike for a challenge, isValid is not asked, so the
   // settings can also be read for a method that is not valid.
   if (method == nullptr)
      return std::nullopt;
   json_t *parsed = ParseBinding(binding);
   TwoFactorBindingSettings settings = method->getBindingInfo(parsed);
   json_decref(parsed);
   return settings;
}

// Parses the present text, lets the method change the object in place and writes it back as
// compact JSON. A null binding starts from an empty object. For an unknown method the result is
// false and updated is left as it was.
bool Update2FAMethodBinding(const wchar_t *methodName, const std::string *binding, const TwoFactorBindingSettings &settings,
                            std::string *updated)
{
   std::shared_ptr<TwoFactorAuthenticationMethod> method = Find2FAMethod(methodName);
   if (method == nullptr)
      return false;
   json_t *parsed = ParseBinding((binding != nullptr) ? *binding : std::string("{}"));
   method->updateBinding(parsed, settings);
   char *text = json_dumps(parsed, JSON_COMPACT);
   *updated = text;
   // The text from json_dumps belongs to the caller, so it is freed once the string has its copy.
   free(text);
   json_decref(parsed);
   return true;
}

// Null means that the user has no such binding, while a binding with unreadable text comes back as
// an empty object. The optional text receives the stored string itself, or null. The caller
// releases the returned object.
json_t *LoadBinding(uint32_t userId, const wchar_t *methodName, std::shared_ptr<const std::string> *text)
{
   std::shared_ptr<const std::string> binding = GetUser2FABinding(userId, methodName);
   if (text != nullptr)
      *text = binding;
   return (binding != nullptr) ? ParseBinding(*binding) : nullptr;
}

// A missing key, a value that is not a string and an empty string all give the default.
std::wstring BindingText(const json_t *binding, const char *key, const wchar_t *defaultValue)
{
   const char *value = json_string_value(json_object_get(binding, key));
   if ((value == nullptr) || (*value == 0))
      return defaultValue;
   wchar_t *wide = WideStringFromUTF8String(value);
   std::wstring text = wide;
   MemFree(wide);
   return text;
}

// Accepts a JSON boolean or the texts "true" and "yes" in any case, and "1". A JSON number is not
// text, so the number 1 reads as false.
bool BindingFlag(const json_t *binding, const char *key)
{
   json_t *value = json_object_get(binding, key);
   if (json_is_boolean(value))
      return json_is_true(value);
   const char *text = json_string_value(value);
   return (text != nullptr) && (!strcasecmp(text, "true") || !strcasecmp(text, "yes") || !strcmp(text, "1"));
}

time_t TwoFactorNow()
{
   // Loaded once into a local, so the pointer that is tested is also the one that is called, even
   // if Set2FAClock runs in between.
   time_t (*clock)() = s_clock.load();
   return (clock != nullptr) ? clock() : time(nullptr);
}

String TwoFactorLocalAddress()
{
   LocalAddressProvider provider = s_localAddressProvider.load();
   return (provider != nullptr) ? provider() : String();
}

// True means that the message was handed to the sender, not that it arrived, since the sender's
// outcome is not looked at.
bool Send2FAMessage(const wchar_t *channel, const wchar_t *recipients, const wchar_t *subject, const wchar_t *body)
{
   TwoFactorMessageSender sender = s_messageSender.load();
   if (sender == nullptr)
   {
      ovlog_debug_tag(TWO_FACTOR_DEBUG_TAG, 4, L"No notification channels to send the two-factor code through (channel \"%ls\")", channel);
      return false;
   }
   // The sender gets a writable buffer for the recipients, so it works on a copy and the caller's
   // text stays unchanged.
   std::wstring copy = recipients;
   sender(channel, copy.data(), subject, body);
   return true;
}

// Replaces the sender for all later messages; with null, Send2FAMessage returns false again.
void Set2FAMessageSender(TwoFactorMessageSender sender)
{
   s_messageSender = sender;
}

void Set2FALocalAddressProvider(LocalAddressProvider provider)
{
   s_localAddressProvider = provider;
}

// Null brings back the system time. The clock also drives the creation and expiry times of
// trusted-device tokens, which read it through TwoFactorNow.
void Set2FAClock(time_t (*clock)())
{
   s_clock = clock;
}
