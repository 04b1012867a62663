// The persistent storage for web clients: the texts scripts and users keep
// under keys across restarts, read, set and deleted by holders of the
// persistent storage right, each change audited with the value it
// replaced. Two requests on one key are not serialised here: the old value
// audited and the value then written are two steps of the core.
#include "storage-and-tasks.h"
#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-script-objects.h>
#include <ovcore-security-system-rights.h>

#include <ovjson.h>
#include <ovunicode.h>

#include <cwchar>

namespace
{
// Keys are stored in 127 characters; longer ones are refused, not cut.
constexpr size_t MAX_KEY_LENGTH = 127;
// What a value may need in UTF-16 units with its terminator: the 2000
// characters clients of the message protocol can hold, and one more.
constexpr size_t VALUE_UNITS_LIMIT = 2002;

// The ":key" placeholder when it is a key the storage can hold; else null
// with the 400 body.
const wchar_t *GetStorageKey(Context *context)
{
   const wchar_t *key = context->getPlaceholderValue(L"key");
   const char *refusal = nullptr;
   if ((key == nullptr) || (*key == 0))
      refusal = "Persistent storage key cannot be empty";
   else if (wcslen(key) > MAX_KEY_LENGTH)
      refusal = "Persistent storage key is too long";
   else
      for (const wchar_t *c = key; *c != 0; c++)
         if (static_cast<uint32_t>(*c) < 32)
            refusal = "Persistent storage key contains invalid characters";
   if (refusal == nullptr)
      return key;
   context->setErrorResponse(refusal);
   return nullptr;
}

// Changes need the right; a refusal is audited.
bool MayChangeStorage(Context *context)
{
   if (context->checkSystemAccessRights(SYSTEM_ACCESS_PERSISTENT_STORAGE))
      return true;
   context->writeAuditLog(L"SYSCFG", false, 0, L"Access denied on persistent storage update");
   return false;
}

// {"key", "value"}, the value null for a key the storage no longer holds.
json_t *PersistentStorageEntryToJson(const wchar_t *key)
{
   String value;
   bool found = FindPersistentStorageValue(key, &value);
   json_t *entry = json_object();
   json_object_set_new(entry, "key", json_string_w(key));
   json_object_set_new(entry, "value", found ? json_string_w(value.cstr()) : json_null());
   return entry;
}

// The "value" member; false with the 400 body.
bool ReadStorageValue(Context *context, json_t *request, String *value)
{
   if (!json_is_string(json_object_get(request, "value")))
   {
      context->setErrorResponse("Field \"value\" is missing or is not a string");
      return false;
   }
   *value = GetJsonText(request, "value");
   if (wchar_utf16_len(value->cstr(), -1) + 1 >= VALUE_UNITS_LIMIT)
   {
      context->setErrorResponse("Persistent storage value is too long");
      return false;
   }
   return true;
}
} // namespace

int H_PersistentStorageList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_PERSISTENT_STORAGE))
      return 403;
   return AnswerWithDocument(context, GetPersistentStorageListAsJson(), 200);
}

int H_PersistentStorageDetails(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_PERSISTENT_STORAGE))
      return 403;
   const wchar_t *key = GetStorageKey(context);
   if (key == nullptr)
      return 400;
   String value;
   if (!FindPersistentStorageValue(key, &value))
      return 404;
   return AnswerWithDocument(context, PersistentStorageEntryToJson(key), 200);
}

int H_PersistentStorageSet(Context *context)
{
   if (!MayChangeStorage(context))
      return 403;
   const wchar_t *key = GetStorageKey(context);
   if (key == nullptr)
      return 400;
   json_t *request = context->getRequestDocument();
   if (!json_is_object(request))
   {
      RefuseNonObjectBody(context);
      return 400;
   }
   String value;
   if (!ReadStorageValue(context, request, &value))
      return 400;
   String oldValue = GetPersistentStorageValue(key);
   SetPersistentStorageValue(key, value.cstr());
   context->writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue.cstr(), value.cstr(), 'T', L"Persistent storage entry \"%ls\" set", key);
   return AnswerWithDocument(context, PersistentStorageEntryToJson(key), 200);
}

int H_PersistentStorageDelete(Context *context)
{
   if (!MayChangeStorage(context))
      return 403;
   const wchar_t *key = GetStorageKey(context);
   if (key == nullptr)
      return 400;
   String oldValue = GetPersistentStorageValue(key);
   if (!DeletePersistentStorageValue(key))
      return 404;
   context->writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue.cstr(), nullptr, 'T', L"Persistent storage entry \"%ls\" deleted", key);
   return 204;
}
