// Two-factor authentication: a registry of named methods, each an instance
// of the driver "TOTP" (codes of an authenticator application) or "Message"
// (a code sent through a notification channel), the challenges a login asks
// them for, and trusted devices that skip the second factor for
// "Server.Security.2FA.TrustedDeviceTTL" seconds.
//
// A user's binding to a method is a JSON object kept with the user
// (ovcore-security-users.h). TOTP bindings hold "Secret" in the stored
// secret form (never in clear), "Initialized" and "LastCounter", the last
// time step accepted, so that a code is accepted once; Message bindings hold
// "Recipient" and "Subject".
//
// Thread-safety: any thread. The registry's mutex is held only to find or
// replace a method; challenges, checks and their database and channel work
// run outside it. Under the user database's lock only the binding lists
// below are read, never a challenge.
#pragma once

#include <ovstring.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class OVCPMessage;
typedef struct json_t json_t;

// The state of one pending challenge, owned by the login that asked for it.
class TwoFactorAuthenticationToken
{
 public:
   explicit TwoFactorAuthenticationToken(const wchar_t *methodName) : m_methodName(methodName) {}
   virtual ~TwoFactorAuthenticationToken() = default;

   const wchar_t *getMethodName() const { return m_methodName.c_str(); }
   // A text to show the user, or null.
   virtual const wchar_t *getChallenge() const { return nullptr; }
   // An enrolment text for a QR code (a new authenticator secret), or null.
   virtual const wchar_t *getQRText() const { return nullptr; }

 private:
   std::wstring m_methodName;
};

typedef std::map<std::wstring, std::wstring> TwoFactorBindingSettings;

// Reads every method from two_factor_auth_methods; at activation, before users load.
bool Load2FAMethods();

// A new challenge of the method for the user; null for an unknown or invalid
// method, or a user without a binding to it.
std::unique_ptr<TwoFactorAuthenticationToken> Prepare2FAChallenge(const wchar_t *methodName, uint32_t userId);
// Whether the response answers the token's challenge. A refused response
// counts as a failed login of the user (lockout). When trustedDeviceToken is
// not null and trusted devices are on, an accepted response also issues a
// device token (32 bytes) into it; it stays empty otherwise.
bool Validate2FAResponse(const TwoFactorAuthenticationToken *token, const wchar_t *response, uint32_t userId,
                         std::vector<uint8_t> *trustedDeviceToken);

// Trusted devices; only the SHA-256 of a token reaches the database.
bool Validate2FATrustedDeviceToken(const uint8_t *token, size_t size, uint32_t userId);
void RevokeTrustedDevices(uint32_t userId);

// Method changes, announced to client sessions with NOTIFY_2FA_METHODS_CHANGED.
// configuration is UTF-8 (may be null). RCC_SUCCESS, RCC_NO_SUCH_2FA_DRIVER
// or RCC_DB_FAILURE; an invalid method is stored and listed all the same. A
// method always has a name: an empty one is RCC_INVALID_2FA_METHOD_NAME here
// and for a delete.
uint32_t Modify2FAMethod(const wchar_t *name, const wchar_t *driver, const wchar_t *description, const char *configuration);
// Moves the method, its row and every user's binding to the new name in one
// transaction. RCC_NO_SUCH_2FA_METHOD, RCC_INVALID_2FA_METHOD_NAME (the new
// name is taken) or RCC_DB_FAILURE leave everything as it was.
uint32_t Rename2FAMethod(const wchar_t *oldName, const wchar_t *newName);
// Users' bindings to the method stay; they work again once a method of that name exists.
uint32_t Delete2FAMethod(const wchar_t *name);
bool Is2FAMethodExists(const wchar_t *name);

// Lists for clients. Configuration texts may hold a channel's secrets, so
// they are written only with withConfiguration (the right to manage methods).
void Get2FADrivers(OVCPMessage *message);
void Get2FAMethods(OVCPMessage *message, bool withConfiguration);
json_t *Get2FADriversAsJson();
json_t *Get2FAMethodsAsJson();
json_t *Get2FAMethodAsJson(const wchar_t *name);

// For the user database. The public settings of a binding as its method's
// driver shows them (a TOTP secret never); none when the method is unknown.
std::optional<TwoFactorBindingSettings> Get2FAMethodBindingInfo(const wchar_t *methodName, const std::string &binding);
// The binding (null: a new one) with the client's settings applied, into
// *updated; false when the method is unknown.
bool Update2FAMethodBinding(const wchar_t *methodName, const std::string *binding, const TwoFactorBindingSettings &settings,
                            std::string *updated);

// A binding's settings as a client sends them: the count in countFieldId,
// name and value pairs from firstFieldId.
TwoFactorBindingSettings BindingSettingsFromMessage(const OVCPMessage &request, uint32_t countFieldId, uint32_t firstFieldId);

// Where the subsystems above security plug in; each sets its hook when the
// library loads. Message codes leave through the notification channels
// (recipients: ";" between addresses, a copy the sender may change).
typedef void (*TwoFactorMessageSender)(const wchar_t *channel, wchar_t *recipients, const wchar_t *subject, const wchar_t *body);
void Set2FAMessageSender(TwoFactorMessageSender sender);
// The server's first non-loopback address, for the TOTP issuer when "Server.Name" is empty.
typedef String (*LocalAddressProvider)();
void Set2FALocalAddressProvider(LocalAddressProvider provider);
// Tells the client sessions that the method list changed.
typedef void (*TwoFactorMethodsChangeNotifier)();
void Set2FAMethodsChangeNotifier(TwoFactorMethodsChangeNotifier notifier);
// The clock of codes and trusted devices; null restores the system clock.
void Set2FAClock(time_t (*clock)());
