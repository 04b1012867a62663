// The two-factor "Message" method's codes leave through the notification
// channels; security sits below the events folder, so it reaches them through
// the hook set here when the library loads.
#include "ovcore-events-nc.h"
#include "ovcore-security-2fa.h"

#include <ovgeolocation.h>
#include <ovuuid.h>

namespace
{
void Send2FACode(const wchar_t *channel, wchar_t *recipients, const wchar_t *subject, const wchar_t *body)
{
   SendNotification(channel, recipients, subject, body, 0, 0, uuid::NULL_UUID, nullptr, true, GeoLocation());
}
} // namespace

static const bool s_twoFactorSenderRegistered = (Set2FAMessageSender(Send2FACode), true);
