// The asset attribute schema in memory: attributes listed and looked up by name or by system
// type under one read-write lock, and changed through edits that write the database first.
#include "ovcore-business-asset-schema.h"

#include "asset-schema-internal.h"
#include "ovcore-business-asset.h"
#include "ovcore-objects-indexes.h"

#include <ovmutex.h>
#include <ovstrmap.h>

#include <memory>

// The map owns its definitions: replacing, removing or clearing an entry destroys the object. A
// pointer taken from it is therefore good only while the lock is held.
static StringObjectMap<AssetAttribute> s_assetAttributes(Ownership::True);
// Don't take this lock again in a thread that already holds it, not even for reading: a writer
// waiting in between would hold up the second read, and neither thread could go on.
static WritePreferringRWLock s_assetSchemaLock;
static AssetSchemaNotifier s_notifier = nullptr;

namespace
{
// Holds the lock for a scope, so that early returns release it too. Copying is ruled out because
// each copy would unlock once more.
class SchemaReadLock
{
 public:
   SchemaReadLock() { s_assetSchemaLock.readLock(); }
   ~SchemaReadLock() { s_assetSchemaLock.unlock(); }
   SchemaReadLock(const SchemaReadLock &) = delete;
   SchemaReadLock &operator=(const SchemaReadLock &) = delete;
};

class SchemaWriteLock
{
 public:
   SchemaWriteLock() { s_assetSchemaLock.writeLock(); }
   ~SchemaWriteLock() { s_assetSchemaLock.unlock(); }
   SchemaWriteLock(const SchemaWriteLock &) = delete;
   SchemaWriteLock &operator=(const SchemaWriteLock &) = delete;
};

// What fits reads the definition under the read lock; false for a name not
// in the schema.
template <typename F> auto WithAttribute(const wchar_t *name, F fits) -> decltype(fits(std::declval<const AssetAttribute &>()))
{
   // A null name gives the same answer as an unknown one, a value-initialized result: false for a
   // bool, an empty text for a String.
   if (name == nullptr)
      return {};
   SchemaReadLock lock;
   const AssetAttribute *attribute = s_assetAttributes.get(name);
   // The callback runs under the read lock, so it must not call other schema functions, and it
   // should return a value and not a pointer into the definition.
   return (attribute != nullptr) ? fits(*attribute) : decltype(fits(*attribute)){};
}
} // namespace

// Puts a copy into the map, replacing a definition of the same name. Unlike
// AssetSchemaEdit::store, it neither writes to the database nor calls the notifier.
void RegisterAssetAttribute(const AssetAttribute &attribute)
{
   SchemaWriteLock lock;
   s_assetAttributes.set(attribute.name.cstr(), new AssetAttribute(attribute));
}

void ClearAssetAttributes()
{
   SchemaWriteLock lock;
   s_assetAttributes.clear();
}

void SetAssetSchemaNotifier(AssetSchemaNotifier notifier)
{
   s_notifier = notifier;
}

// The write lock is held for the life of the edit, so nothing can change between find and a
// following store or remove. While an edit exists, its thread must not call functions that lock
// the schema themselves, such as FindAssetAttribute.
AssetSchemaEdit::AssetSchemaEdit()
{
   s_assetSchemaLock.writeLock();
}

AssetSchemaEdit::~AssetSchemaEdit()
{
   s_assetSchemaLock.unlock();
}

// Gives out a copy, so the caller can change it freely; the schema sees the changes only through
// store. The output is left untouched when the name is unknown.
bool AssetSchemaEdit::find(const wchar_t *name, AssetAttribute *attribute) const
{
   const AssetAttribute *definition = s_assetAttributes.get(name);
   if (definition == nullptr)
      return false;
   *attribute = *definition;
   return true;
}

bool AssetSchemaEdit::store(const AssetAttribute &attribute)
{
   // The database comes first: if it fails, the map still matches the stored rows and the notifier
   // is not called.
   if (!SaveAssetAttributeRows(attribute))
      return false;
   auto stored = new AssetAttribute(attribute);
   s_assetAttributes.set(attribute.name.cstr(), stored);
   // The notifier runs under the write lock and receives the map's own object. It must not call
   // back into the locking functions or keep the pointer.
   if (s_notifier != nullptr)
      s_notifier(stored, nullptr);
   return true;
}

bool AssetSchemaEdit::remove(const wchar_t *name)
{
   if (!DeleteAssetAttributeRows(name))
      return false;
   s_assetAttributes.remove(name);
   // The rows of the property values are already deleted, so here each asset only drops its copy
   // in memory. This takes each asset's mutex while the schema lock is held; code that holds an
   // asset's mutex must therefore not ask for the schema lock.
   g_idxAssetById.forEach(
       [name](NetObj *asset)
       {
          static_cast<Asset *>(asset)->deleteCachedProperty(name);
          return EnumerationCallbackResult::CONTINUE;
       });
   if (s_notifier != nullptr)
      s_notifier(nullptr, name);
   return true;
}

// The caller owns the returned set and has to delete it.
StringSet *GetAssetAttributeNames(bool mandatoryOnly)
{
   auto names = new StringSet();
   SchemaReadLock lock;
   for (auto entry : s_assetAttributes)
   {
      if (!mandatoryOnly || entry.value->isMandatory)
         names->add(entry.key);
   }
   return names;
}

// If several attributes share the system type, the first one in the map's order is returned; if
// none has it, the result is an empty String.
String GetAssetAttributeNameBySystemType(AMSystemType systemType)
{
   SchemaReadLock lock;
   for (auto entry : s_assetAttributes)
   {
      if (entry.value->systemType == systemType)
         return String(entry.key);
   }
   return String();
}

std::vector<AssetAttribute> GetAssetAttributes()
{
   std::vector<AssetAttribute> attributes;
   SchemaReadLock lock;
   for (auto entry : s_assetAttributes)
      attributes.push_back(*entry.value);
   return attributes;
}

bool FindAssetAttribute(const wchar_t *name, AssetAttribute *attribute)
{
   return WithAttribute(name,
                        [attribute](const AssetAttribute &definition)
                        {
                           *attribute = definition;
                           return true;
                        });
}

String GetAssetAttributeDisplayName(const wchar_t *name)
{
   // An unknown name and an attribute without a display name both give an empty text here, and
   // both fall back to the name itself.
   String displayName = WithAttribute(name, [](const AssetAttribute &definition) { return definition.displayName; });
   return displayName.isEmpty() ? String(name) : displayName;
}

bool IsMandatoryAssetProperty(const wchar_t *name)
{
   return WithAttribute(name, [](const AssetAttribute &definition) { return definition.isMandatory; });
}

bool IsBooleanAssetProperty(const wchar_t *name)
{
   return WithAttribute(name, [](const AssetAttribute &definition) { return definition.dataType == AMDataType::BOOLEAN; });
}

bool IsValidAssetPropertyName(const wchar_t *name)
{
   // The definition is not looked at: the lambda runs only for a name that is in the schema, so
   // reaching it is the answer.
   return WithAttribute(name, [](const AssetAttribute &) { return true; });
}

int LoadAssetAttributes()
{
   SchemaWriteLock lock;
   // The rows are read under the write lock, so readers wait for the complete schema instead of
   // seeing part of it.
   bool read = ReadAssetAttributeRows(
       [](AssetAttribute &&attribute)
       {
          // The name is copied first because the next line moves the attribute away, possibly
          // before its name would be read for the key.
          String name = attribute.name;
          s_assetAttributes.set(name.cstr(), new AssetAttribute(std::move(attribute)));
       });
   // The count is the size of the map, including entries that were there before the load. The -1
   // keeps a failed read apart from an empty schema, which gives 0.
   return read ? s_assetAttributes.size() : -1;
}
