// The event SYS_LDAP_SYNC_ERROR for the directory synchronisation, which lies below the event
// code and so reaches it through the poster registered here. A bind problem names no object:
// its null GUID is written as empty.
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-security-ldap.h"

static void PostLDAPSyncErrorEvent(uint32_t id, const uuid &guid, const wchar_t *dn, const wchar_t *name, const wchar_t *description)
{
   wchar_t guidText[64];
   EventBuilder(SYS_LDAP_SYNC_ERROR, GetSystemEventSourceId())
       .param(L"userId", id, L"0x%08X")
       .param(L"userGuid", guid.isNull() ? L"" : guid.toString(guidText))
       .param(L"userLdapDn", dn)
       .param(L"userName", name)
       .param(L"description", description)
       .post();
}

static const bool s_posterRegistered = (SetLDAPSyncErrorPoster(PostLDAPSyncErrorEvent), true);
