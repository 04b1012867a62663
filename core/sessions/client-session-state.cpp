// What a client session tells about itself: its cipher, its subscriptions,
// and its user's system rights, kept in step with the user database.
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <string_view>

int ClientSession::getCipher() const
{
   LockGuard guard(m_encryptionLock);
   return (m_encryptionContext != nullptr) ? m_encryptionContext->getCipher() : -1;
}

bool ClientSession::isSubscribedTo(const wchar_t *channel) const
{
   LockGuard guard(m_subscriptionLock);
   return m_subscriptions.find(std::wstring_view(channel)) != m_subscriptions.end();
}

bool ClientSession::takeSystemAccessRights(uint64_t rights)
{
   if (rights == m_systemAccessRights)
      return false;
   m_systemAccessRights = rights;
   OVCPMessage msg(CMD_UPDATE_SYSTEM_ACCESS_RIGHTS, 0);
   msg.setField(VID_USER_SYS_RIGHTS, rights);
   postMessage(msg);
   return true;
}

bool ClientSession::isEncrypted() const
{
   LockGuard guard(m_encryptionLock);
   return m_encryptionContext != nullptr;
}

void ClientSession::setEncryptionContext(const std::shared_ptr<OVCPEncryptionContext> &context)
{
   LockGuard guard(m_encryptionLock);
   m_encryptionContext = context;
}
