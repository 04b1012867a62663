// The persistent storage that scripts and clients write values to. It keeps
// the values in memory only: nothing is loaded at start-up or saved.
#include "ovcore-script-objects.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovmutex.h>
#include <ovsl-storage.h>
#include <ovsl-value-manager.h>
#include <ovsl-value.h>

#include <map>
#include <string>

namespace
{
Mutex s_lock;
std::map<std::wstring, std::wstring> s_values;

std::wstring StorageKey(const wchar_t *key)
{
   return std::wstring(key).substr(0, 127);
}
} // namespace

void InitPersistentStorage() {}

void SavePersistentStorage(db_handle_t *, int) {}

void ShutdownPersistentStorage()
{
   LockGuard guard(s_lock);
   s_values.clear();
}

void SetPersistentStorageValue(const wchar_t *key, const wchar_t *value)
{
   LockGuard guard(s_lock);
   s_values[StorageKey(key)] = (value != nullptr) ? value : L"";
}

bool DeletePersistentStorageValue(const wchar_t *key)
{
   LockGuard guard(s_lock);
   return s_values.erase(StorageKey(key)) > 0;
}

String GetPersistentStorageValue(const wchar_t *key)
{
   LockGuard guard(s_lock);
   auto entry = s_values.find(StorageKey(key));
   return (entry != s_values.end()) ? String(entry->second.c_str()) : String();
}

void GetPersistentStorageList(OVCPMessage *msg)
{
   LockGuard guard(s_lock);
   uint32_t fieldId = VID_LIST_BASE;
   for (const auto &[key, value] : s_values)
   {
      msg->setField(fieldId++, key.c_str());
      msg->setField(fieldId++, value.c_str());
   }
   msg->setField(VID_PSTORAGE_COUNT, static_cast<uint32_t>(s_values.size()));
}

namespace
{
class OVSL_PersistentStorage : public OVSL_Storage
{
 public:
   void write(const wchar_t *name, OVSL_Value *value) override;
   OVSL_Value *read(const wchar_t *name, OVSL_ValueManager *manager) override;
};

OVSL_PersistentStorage s_persistentStorage;
} // namespace

OVSL_Storage *GetServerPersistentStorage()
{
   return &s_persistentStorage;
}

void OVSL_PersistentStorage::write(const wchar_t *name, OVSL_Value *value)
{
   if ((value == nullptr) || value->isNull())
      DeletePersistentStorageValue(name);
   else
      SetPersistentStorageValue(name, value->getValueAsCString());
}

OVSL_Value *OVSL_PersistentStorage::read(const wchar_t *name, OVSL_ValueManager *manager)
{
   LockGuard guard(s_lock);
   auto entry = s_values.find(StorageKey(name));
   return (entry != s_values.end()) ? manager->createValue(entry->second.c_str()) : manager->createValue();
}
