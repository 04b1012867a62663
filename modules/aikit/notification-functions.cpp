// "send-notification", "get-notification-channels" and
// "clear-notification-queue": the server's notification channels under the
// caller's system rights. Sending queues one message per recipient; what
// the channel's driver makes of it shows in the channel's status.
#include "aikit.h"
#include "device-operations.h"

#include <ovcore-events-nc.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovgeolocation.h>
#include <ovunicode-string.h>
#include <ovuuid.h>

#include <string>
#include <vector>

namespace
{
const char INVALID_CHANNEL[] = "Invalid notification channel name";
const char CHANNEL_MISSING[] = "Channel must be provided";

// A non-empty text member in wide form; empty for anything else.
std::wstring RequiredText(json_t *arguments, const char *name)
{
   const char *text = GetJsonStringArgument(arguments, name);
   // Turns a missing text into an empty one, so callers have a single case to test before they
   // refuse.
   return (text != nullptr) ? UTF8ToWide(text) : std::wstring();
}
} // namespace

// The right is tested before any argument, so a caller without it learns nothing about which
// channels exist. The existence test comes last, once all required texts are present.
std::string F_SendNotification(json_t *arguments, uint32_t userId)
{
   if ((GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_SEND_NOTIFICATION) == 0)
      return Refusal("User does not have rights to send notifications");
   std::wstring channel = RequiredText(arguments, "channel");
   if (channel.empty())
      return Refusal(CHANNEL_MISSING);
   std::wstring recipient = RequiredText(arguments, "recipient");
   if (recipient.empty())
      return Refusal("Recipient must be provided");
   // Optional, unlike the other texts: when absent, a null pointer is passed on instead of an
   // empty subject. subjectText is a local of its own so that its pointer stays valid during the
   // call.
   const char *subject = GetJsonStringArgument(arguments, "subject");
   std::wstring subjectText = (subject != nullptr) ? UTF8ToWide(subject) : std::wstring();
   std::wstring message = RequiredText(arguments, "message");
   if (message.empty())
      return Refusal("Message must be provided");
   if (!IsNotificationChannelExists(channel.c_str()))
      return Refusal(INVALID_CHANNEL);
   // The core trims the recipients in place.
   std::vector<wchar_t> recipients(recipient.begin(), recipient.end());
   // The range copy leaves out the terminator, so it is added here: "ab" takes three elements.
   recipients.push_back(0);
   SendNotification(channel.c_str(), recipients.data(), (subject != nullptr) ? subjectText.c_str() : nullptr, message.c_str(), 0, 0,
                    uuid::NULL_UUID, nullptr, false, GeoLocation());
   return "Notification sent";
}

// Never refuses. The caller's rights only set the first argument, which is true without
// SYSTEM_ACCESS_SERVER_CONFIG.
std::string F_GetNotificationChannels(json_t *, uint32_t userId)
{
   return JsonResult(GetNotificationChannels((GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_SERVER_CONFIG) == 0, false));
}

// Asks for the server configuration right; the right to send notifications is not enough.
std::string F_ClearNotificationQueue(json_t *arguments, uint32_t userId)
{
   if ((GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_SERVER_CONFIG) == 0)
      return Refusal("User does not have rights to clear notification channel queues");
   std::wstring channel = RequiredText(arguments, "channel");
   if (channel.empty())
      return Refusal(CHANNEL_MISSING);
   // A false result is itself reported as an invalid channel, so no separate existence test is
   // made as in F_SendNotification.
   if (!ClearNotificationChannelQueue(channel.c_str()))
      return Refusal(INVALID_CHANNEL);
   return "Notification channel queue cleared";
}
