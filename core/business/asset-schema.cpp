// The asset attribute schema in memory: attributes registered, listed and looked up by name or
// by system type under one read-write lock.
#include "ovcore-business-asset-schema.h"

#include <ovmutex.h>
#include <ovstrmap.h>

static StringObjectMap<AssetAttribute> s_assetAttributes(Ownership::True);
static WritePreferringRWLock s_assetSchemaLock;

namespace
{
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
} // namespace

void RegisterAssetAttribute(const AssetAttribute &attribute)
{
   SchemaWriteLock lock;
   s_assetAttributes.set(attribute.name.cstr(), new AssetAttribute(attribute));
}

bool AddAssetAttribute(const AssetAttribute &attribute)
{
   SchemaWriteLock lock;
   if (s_assetAttributes.contains(attribute.name.cstr()))
      return false;
   s_assetAttributes.set(attribute.name.cstr(), new AssetAttribute(attribute));
   return true;
}

bool ReplaceAssetAttribute(const AssetAttribute &attribute, AssetAttribute *before)
{
   SchemaWriteLock lock;
   AssetAttribute *current = s_assetAttributes.get(attribute.name.cstr());
   if (current == nullptr)
      return false;
   *before = *current;
   *current = attribute;
   return true;
}

bool RemoveAssetAttribute(const wchar_t *name, AssetAttribute *removed)
{
   SchemaWriteLock lock;
   AssetAttribute *current = s_assetAttributes.get(name);
   if (current == nullptr)
      return false;
   *removed = *current;
   s_assetAttributes.remove(name);
   return true;
}

void ClearAssetAttributes()
{
   SchemaWriteLock lock;
   s_assetAttributes.clear();
}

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
   SchemaReadLock lock;
   AssetAttribute *definition = s_assetAttributes.get(name);
   if (definition == nullptr)
      return false;
   *attribute = *definition;
   return true;
}
