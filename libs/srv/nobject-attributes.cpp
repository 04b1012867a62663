// Changing an object's custom attributes: setting, redefining and deleting one with the change
// passed down to its children, loading them from the database, and dropping redefinitions
// that no longer differ from what is inherited.
#include "ovsrv-nobject.h"

#include "attribute-json.h"

#include <ovdb.h>

void NObject::setCustomAttribute(const wchar_t *attrName, const SharedString &value, uint32_t flags, StateChange change)
{
   LockGuard propagation(propagationLock);
   flags &= CAF_JSON;
   bool inheritableCleared = false;
   customAttributeLock.lock();
   CustomAttribute *attr = customAttributes.get(attrName);
   if (attr == nullptr)
   {
      attr = new CustomAttribute(CustomAttribute::placedText(value), 0, flags | ((change == StateChange::SET) ? CAF_INHERITABLE : 0));
      customAttributes.set(attrName, attr);
      customAttributeChanged(attrName, value.cstr());
   }
   else if (wcscmp(attr->value.cstr(), value.cstr()) != 0 || (attr->flags & CAF_JSON) != flags ||
            (change == StateChange::SET && !attr->isInheritable()) || (change == StateChange::CLEAR && attr->isInheritable()) ||
            (attr->isInherited() && !attr->isRedefined()))
   {
      attr->value = CustomAttribute::placedText(value);
      if (attr->isInherited())
      {
         attr->flags = CAF_INHERITABLE | CAF_REDEFINED | flags;
      }
      else
      {
         bool wasInheritable = attr->isInheritable();
         attr->flags = (attr->flags & ~CAF_JSON) | flags;
         if (change == StateChange::SET)
            attr->flags |= CAF_INHERITABLE;
         else if (change == StateChange::CLEAR)
            attr->flags &= ~CAF_INHERITABLE;
         inheritableCleared = wasInheritable && !attr->isInheritable();
      }
      customAttributeChanged(attrName, value.cstr());
   }
   bool inheritable = attr->isInheritable();
   uint32_t origin = originOf(*attr);
   // The children share the text this object keeps.
   SharedString stored = attr->value;
   customAttributeLock.unlock();

   if (inheritable)
      propagateCustomAttributeChange(attrName, stored, flags, origin);
   else if (inheritableCleared)
      propagateCustomAttributeRemove(attrName, origin);
}

void NObject::setCustomAttribute(const wchar_t *attrName, const json_t *value, StateChange change)
{
   setCustomAttribute(attrName, SerializeStructuredValue(value), CAF_JSON, change);
}

void NObject::deleteCustomAttribute(const wchar_t *attrName)
{
   LockGuard propagation(propagationLock);
   customAttributeLock.lock();
   CustomAttribute *attr = customAttributes.get(attrName);
   if (attr == nullptr || (attr->isInherited() && !attr->isRedefined()))
   {
      customAttributeLock.unlock();
      return;
   }

   bool wasRedefined = attr->isRedefined();
   bool wasInheritable = attr->isInheritable();
   uint32_t oldSource = attr->sourceObject;
   if (wasRedefined)
   {
      CustomAttribute provided = getCustomAttributeFromParent(attrName, oldSource);
      attr->value = provided.value;
      attr->flags = (attr->flags & ~(CAF_REDEFINED | CAF_JSON)) | (provided.flags & CAF_JSON);
   }
   else
   {
      customAttributes.remove(attrName);
   }
   customAttributeChanged(attrName, nullptr);
   customAttributeLock.unlock();

   if (wasRedefined)
      reinheritCustomAttribute(attrName, oldSource, id);
   else if (wasInheritable)
      propagateCustomAttributeRemove(attrName, id);
}

void NObject::setCustomAttributesFromDatabase(db_result_t *result)
{
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      if (DBIsNull(result, i, 0) || DBIsNull(result, i, 1))
         continue;
      String attrName = DBGetFieldAsString(result, i, 0);
      customAttributes.set(attrName, new CustomAttribute(CustomAttribute::placedText(DBGetFieldAsSharedString(result, i, 1)), 0,
                                                         DBGetFieldUInt32(result, i, 2)));
   }
   customAttributeChanges.fetch_add(1, std::memory_order_release);
}

void NObject::pruneCustomAttributes()
{
   LockGuard propagation(propagationLock);
   std::vector<String> equalToInherited;
   customAttributeLock.lock();
   for (KeyValuePair<CustomAttribute> a : customAttributes)
   {
      CustomAttribute *attr = a.value;
      if (!attr->isRedefined())
         continue;
      CustomAttribute provided = getCustomAttributeFromParent(a.key, attr->sourceObject);
      if (!provided.isInheritable())
      {
         attr->flags &= ~CAF_REDEFINED;
         customAttributeChanged(a.key, attr->value.cstr());
      }
      else if (wcscmp(provided.value.cstr(), attr->value.cstr()) == 0 && (provided.flags & CAF_JSON) == (attr->flags & CAF_JSON))
      {
         equalToInherited.emplace_back(a.key);
      }
   }
   customAttributeLock.unlock();

   for (const String &attrName : equalToInherited)
      deleteCustomAttribute(attrName);
}
