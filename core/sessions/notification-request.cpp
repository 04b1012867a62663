// A notification a client sends through one of the server's channels.
#include "notification-request.h"

#include "ovcore-events-actions.h"
#include "ovcore-events-nc.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovgeolocation.h>
#include <ovrcc.h>
#include <ovuuid.h>

#include <cstdlib>

void HandleSendNotification(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_SEND_NOTIFICATION))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   wchar_t channel[MAX_CHANNEL_NAME];
   request.getFieldAsString(VID_CHANNEL_NAME, channel, MAX_CHANNEL_NAME);
   if (!IsNotificationChannelExists(channel))
   {
      session.sendResult(request.getId(), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
      return;
   }
   wchar_t *recipients = request.getFieldAsString(VID_RCPT_ADDR);
   wchar_t *subject = request.getFieldAsString(VID_EMAIL_SUBJECT);
   wchar_t *body = request.getFieldAsString(VID_MESSAGE);
   // Queued for the channel's sender; what becomes of it is not the request's outcome.
   SendNotification(channel, recipients, subject, body, 0, 0, uuid::NULL_UUID, nullptr, false, GeoLocation());
   free(recipients);
   free(subject);
   free(body);
   session.sendResult(request.getId(), RCC_SUCCESS);
}
