// The update channels a client follows. Any name is a channel: the pushes
// of each kind of update ask for their own.
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>

void ClientSession::changeSubscription(const OVCPMessage &request)
{
   wchar_t channel[64];
   request.getFieldAsString(VID_NAME, channel, 64);
   TrimW(channel);
   // A name made only of blanks is empty after the trim and is refused here, before either branch
   // touches the set.
   if (channel[0] == 0)
   {
      sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   if (request.getFieldAsBoolean(VID_OPERATION))
   {
      bool added;
      {
         LockGuard guard(m_subscriptionLock);
         // A repeated subscription inserts nothing and logs 0, yet the client still gets
         // RCC_SUCCESS. Removing a name that was never added is answered the same way, so a client
         // may repeat either request.
         added = m_subscriptions.insert(channel).second;
         noteSubscriptionsChanged();
      }
      debugPrintf(5, L"Subscription added: %ls (%d)", channel, added ? 1 : 0);
   }
   else
   {
      size_t removed;
      {
         LockGuard guard(m_subscriptionLock);
         removed = m_subscriptions.erase(channel);
         noteSubscriptionsChanged();
      }
      debugPrintf(5, L"Subscription removed: %ls (%d)", channel, static_cast<int>(removed));
   }
   sendResult(request.getId(), RCC_SUCCESS);
}

void ClientSession::setUserForTest(uint32_t userId, uint64_t systemRights)
{
   // The rights are written directly rather than through takeSystemAccessRights, so no rights
   // update is posted to the client.
   m_userId = userId;
   m_systemAccessRights = systemRights;
   setFlag(CS_FLAG_AUTHENTICATED);
}

void ClientSession::subscribeForTest(const wchar_t *channel)
{
   LockGuard guard(m_subscriptionLock);
   m_subscriptions.insert(channel);
   noteSubscriptionsChanged();
}
