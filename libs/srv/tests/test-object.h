// An object for the base object's tests: it takes its identity at
// construction, records every attribute callback and computes one attribute
// of its own ("computed").
#pragma once

#include <ovsrv-nobject.h>
#include <ovtext.h>

#include <memory>
#include <string>
#include <vector>

class TestObject : public NObject
{
 public:
   struct Change
   {
      std::wstring name;
      std::wstring value; // "(null)" on removal
   };

   explicit TestObject(uint32_t objectId)
   {
      id = objectId;
      swprintf(name, NAME_SIZE, L"object %u", objectId);
   }

   static std::shared_ptr<TestObject> create(uint32_t objectId) { return std::make_shared<TestObject>(objectId); }

   std::vector<Change> takeChanges()
   {
      customAttributeLock.lock();
      std::vector<Change> taken;
      taken.swap(m_changes);
      customAttributeLock.unlock();
      return taken;
   }

   // The record as stored, or null when the object has no such attribute.
   std::unique_ptr<CustomAttribute> record(const wchar_t *attrName) const
   {
      customAttributeLock.lock();
      const CustomAttribute *attr = customAttributes.get(attrName);
      std::unique_ptr<CustomAttribute> copy = (attr != nullptr) ? std::make_unique<CustomAttribute>(*attr) : nullptr;
      customAttributeLock.unlock();
      return copy;
   }

   void loadAttributes(db_result_t *result) { setCustomAttributesFromDatabase(result); }

 protected:
   void onCustomAttributeChange(const wchar_t *attrName, const wchar_t *value) override
   {
      m_changes.push_back(Change{attrName, (value != nullptr) ? value : L"(null)"});
   }

   bool getObjectAttribute(const wchar_t *attrName, wchar_t **value, bool *isAllocated) const override
   {
      if (wcscmp(attrName, L"computed") != 0)
         return false;
      *value = MemCopyStringW(L"computed value");
      *isAllocated = true;
      return true;
   }

 private:
   std::vector<Change> m_changes;
};

// Both halves of a link, parent side last so that the child knows all its
// parents when the parent's attributes arrive.
inline void Link(const std::shared_ptr<NObject> &parent, const std::shared_ptr<NObject> &child)
{
   child->addParentReference(parent);
   parent->addChildReference(child);
}

inline void Unlink(const std::shared_ptr<NObject> &parent, const std::shared_ptr<NObject> &child)
{
   parent->deleteChildReference(child->getId());
   child->deleteParentReference(parent->getId());
}
