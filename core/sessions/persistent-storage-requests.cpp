// The persistent storage as clients list, set and delete its entries; every
// change is audited with the value it replaced.
#include "persistent-storage-requests.h"

#include "ovcore-script-objects.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

// A refusal is audited with the entry's key and answered.
static bool MayChangeStorageEntry(ClientSession *session, const OVCPMessage &request, const wchar_t *key, const wchar_t *deniedFormat)
{
   if (session->hasSystemAccessRights(SYSTEM_ACCESS_PERSISTENT_STORAGE))
      return true;
   session->writeAuditLog(L"SYSCFG", false, 0, deniedFormat, key);
   session->sendResult(request.getId(), RCC_ACCESS_DENIED);
   return false;
}

void HandleGetPersistantStorage(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (session.hasSystemAccessRights(SYSTEM_ACCESS_PERSISTENT_STORAGE))
      GetPersistentStorageList(&reply); // answered without a code, which clients read as success
   else
      reply.setField(VID_RCC, RCC_ACCESS_DENIED);
   session.sendMessage(reply);
}

void HandleSetPstorageValue(ClientSession &session, const OVCPMessage &request)
{
   wchar_t key[256];
   request.getFieldAsString(VID_PSTORAGE_KEY, key, 256);
   if (!MayChangeStorageEntry(&session, request, key, L"Access denied on setting persistent storage entry \"%ls\""))
      return;
   wchar_t *value = request.getFieldAsString(VID_PSTORAGE_VALUE);
   String oldValue = GetPersistentStorageValue(key);
   SetPersistentStorageValue(key, value);
   session.writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue.cstr(), value, 'T', L"Persistent storage entry \"%ls\" set", key);
   MemFree(value);
   session.sendResult(request.getId(), RCC_SUCCESS);
}

void HandleDeletePstorageValue(ClientSession &session, const OVCPMessage &request)
{
   wchar_t key[256];
   request.getFieldAsString(VID_PSTORAGE_KEY, key, 256);
   if (!MayChangeStorageEntry(&session, request, key, L"Access denied on deleting persistent storage entry \"%ls\""))
      return;
   String oldValue = GetPersistentStorageValue(key);
   if (!DeletePersistentStorageValue(key))
   {
      session.sendResult(request.getId(), RCC_UNKNOWN_PSTORAGE_KEY);
      return;
   }
   session.writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue.cstr(), nullptr, 'T', L"Persistent storage entry \"%ls\" deleted", key);
   session.sendResult(request.getId(), RCC_SUCCESS);
}
