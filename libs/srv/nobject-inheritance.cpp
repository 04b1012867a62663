// Inherited custom attributes: what the parents provide, conflicts between parents of different
// origins, redefinitions that shadow an inherited value, and changes passed on to the children.
#include "ovsrv-nobject.h"

static bool SameText(const SharedString &a, const SharedString &b)
{
   return wcscmp(a.cstr(), b.cstr()) == 0;
}

static bool SameJsonBit(uint32_t a, uint32_t b)
{
   return (a & CAF_JSON) == (b & CAF_JSON);
}

static void TakeValue(CustomAttribute *attr, const CustomAttribute &provided)
{
   attr->value = provided.value;
   attr->sourceObject = provided.sourceObject;
   attr->flags = (attr->flags & ~CAF_JSON) | (provided.flags & CAF_JSON);
}

// A redefinition follows the origin the parents still provide; when none
// does, the value becomes the object's own.
static void RehomeRedefinition(CustomAttribute *attr, const CustomAttribute &provided)
{
   if (provided.isInheritable())
   {
      attr->sourceObject = provided.sourceObject;
   }
   else
   {
      attr->sourceObject = 0;
      attr->flags &= ~CAF_REDEFINED;
   }
}

CustomAttribute NObject::getInheritableCustomAttribute(const wchar_t *attrName) const
{
   CustomAttribute copy;
   customAttributeLock.lock();
   const CustomAttribute *attr = customAttributes.get(attrName);
   if (attr != nullptr && attr->isInheritable())
      copy = *attr;
   customAttributeLock.unlock();
   return copy;
}

uint32_t NObject::getInheritableCustomAttributeParent(const wchar_t *attrName) const
{
   customAttributeLock.lock();
   const CustomAttribute *attr = customAttributes.get(attrName);
   uint32_t origin = (attr != nullptr && attr->isInheritable()) ? originOf(*attr) : 0;
   customAttributeLock.unlock();
   return origin;
}

CustomAttribute NObject::getCustomAttributeFromParent(const wchar_t *attrName) const
{
   CustomAttribute provided;
   parentListLock.readLock();
   for (const std::shared_ptr<NObject> &parent : parentList)
   {
      parent->customAttributeLock.lock();
      const CustomAttribute *attr = parent->customAttributes.get(attrName);
      if (attr != nullptr && attr->isInheritable())
         provided = CustomAttribute(attr->value, parent->originOf(*attr), attr->flags);
      parent->customAttributeLock.unlock();
      if (provided.isInheritable())
         break;
   }
   parentListLock.unlock();
   return provided;
}

CustomAttribute NObject::getCustomAttributeFromParent(const wchar_t *attrName, uint32_t parentId) const
{
   std::shared_ptr<NObject> parent = findParent(parentId);
   return (parent != nullptr) ? parent->getInheritableCustomAttribute(attrName) : CustomAttribute();
}

bool NObject::checkCustomAttributeInConflict(const wchar_t *attrName, uint32_t sourceId) const
{
   parentListLock.readLock();
   bool conflict = parentsInConflict(attrName, sourceId);
   parentListLock.unlock();
   return conflict;
}

bool NObject::parentsInConflict(const wchar_t *attrName, uint32_t sourceId) const
{
   uint32_t known = sourceId;
   for (const std::shared_ptr<NObject> &parent : parentList)
   {
      uint32_t origin = parent->getInheritableCustomAttributeParent(attrName);
      if (origin == 0)
         continue;
      if (known != 0 && known != origin)
         return true;
      known = origin;
   }
   return false;
}

void NObject::propagateCustomAttributeChange(const wchar_t *attrName, const SharedString &value, uint32_t flags, uint32_t sourceId)
{
   LockGuard propagation(propagationLock);
   passChangeDown(attrName, value, flags, sourceId);
}

void NObject::passChangeDown(const wchar_t *attrName, const SharedString &value, uint32_t flags, uint32_t sourceId)
{
   std::vector<std::shared_ptr<NObject>> children = childListSnapshot();
   for (size_t i = 0; i < children.size(); i++)
   {
      // Each child costs a few cache misses on its locks and lists; the
      // next child's are fetched while this one takes the change.
      if (i + 1 < children.size())
         children[i + 1]->prefetchPropagationMembers();
      children[i]->receiveInheritedChange(id, attrName, value, flags & CAF_JSON, sourceId);
   }
}

void NObject::prefetchPropagationMembers() const
{
   constexpr size_t CACHE_LINE = 64;
   // Up to the first line of a derived class, which keeps its change marks there.
   const char *end = reinterpret_cast<const char *>(this) + sizeof(NObject) + CACHE_LINE;
   for (const char *line = reinterpret_cast<const char *>(&propagationLock); line < end; line += CACHE_LINE)
      __builtin_prefetch(line, 1);
}

void NObject::propagateCustomAttributeRemove(const wchar_t *attrName, uint32_t sourceId)
{
   LockGuard propagation(propagationLock);
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
      child->receiveInheritedRemove(id, attrName, sourceId);
}

void NObject::receiveInheritedChange(uint32_t parentId, const wchar_t *attrName, const SharedString &value, uint32_t flags,
                                     uint32_t sourceId)
{
   LockGuard propagation(propagationLock);
   // One reading of the parent list tells whether the sender is still a
   // parent and whether the parents agree on the origin.
   parentListLock.readLock();
   bool fromParent = listsParent(parentId);
   bool conflict = fromParent && parentsInConflict(attrName, sourceId);
   parentListLock.unlock();
   if (fromParent)
      inheritChange(attrName, value, flags, sourceId, false, &conflict);
}

void NObject::receiveInheritedRemove(uint32_t parentId, const wchar_t *attrName, uint32_t sourceId)
{
   LockGuard propagation(propagationLock);
   if (isDirectParent(parentId))
      deleteInheritedCustomAttribute(attrName, sourceId);
}

void NObject::setInheritedCustomAttribute(const wchar_t *attrName, const SharedString &value, uint32_t flags, uint32_t sourceId,
                                          bool conflict)
{
   LockGuard propagation(propagationLock);
   inheritChange(attrName, value, flags, sourceId, conflict, nullptr);
}

void NObject::inheritChange(const wchar_t *attrName, const SharedString &value, uint32_t flags, uint32_t sourceId, bool conflict,
                            const bool *parentsConflict)
{
   flags &= CAF_JSON;
   bool passOn = true;
   customAttributeLock.lock();
   CustomAttribute *attr = customAttributes.get(attrName);
   if (attr == nullptr)
   {
      attr = new CustomAttribute(value, sourceId, flags | CAF_INHERITABLE);
      customAttributes.set(attrName, attr);
      customAttributeChanged(attrName, value.cstr());
      if (conflict)
         attr->flags |= CAF_CONFLICT;
   }
   else
   {
      if (!attr->isRedefined())
      {
         if (attr->isInherited() && ((parentsConflict != nullptr) ? *parentsConflict : checkCustomAttributeInConflict(attrName, sourceId)))
            attr->flags |= CAF_CONFLICT;
         else
            attr->flags &= ~CAF_CONFLICT;
      }
      if (!SameText(attr->value, value) || !SameJsonBit(attr->flags, flags) || !attr->isInherited() ||
          (attr->isConflict() && attr->sourceObject != sourceId))
      {
         bool wasRedefined = attr->isRedefined();
         if (!attr->isInherited())
            attr->flags |= CAF_REDEFINED;
         else if (!wasRedefined)
            TakeValue(attr, CustomAttribute(value, sourceId, flags));
         attr->sourceObject = sourceId;
         attr->flags |= CAF_INHERITABLE;
         customAttributeChanged(attrName, attr->value.cstr());
         passOn = !wasRedefined;
      }
   }

   SharedString passedValue = value;
   uint32_t passedFlags = flags;
   uint32_t passedSource = sourceId;
   if (attr->isRedefined())
   {
      passedValue = attr->value;
      passedFlags = attr->flags & CAF_JSON;
      passedSource = id;
   }
   customAttributeLock.unlock();

   if (passOn)
      passChangeDown(attrName, passedValue, passedFlags, passedSource);
}

void NObject::deleteInheritedCustomAttribute(const wchar_t *attrName, uint32_t sourceId)
{
   LockGuard propagation(propagationLock);
   CustomAttribute provided = getCustomAttributeFromParent(attrName);

   customAttributeLock.lock();
   CustomAttribute *attr = customAttributes.get(attrName);
   if (attr == nullptr ||
       (attr->sourceObject != sourceId && sourceId != 0 && provided.isInheritable() && provided.sourceObject == sourceId))
   {
      customAttributeLock.unlock();
      return;
   }

   bool removed = false;
   bool changed = false;
   if (attr->isRedefined())
   {
      RehomeRedefinition(attr, provided);
   }
   else if (attr->isConflict())
   {
      if (attr->sourceObject == sourceId)
      {
         TakeValue(attr, provided);
         changed = true;
      }
      if (!checkCustomAttributeInConflict(attrName, 0))
         attr->flags &= ~CAF_CONFLICT;
   }
   else if (attr->isInherited())
   {
      customAttributes.remove(attrName);
      removed = true;
   }
   customAttributeChanged(attrName, nullptr);
   customAttributeLock.unlock();

   if (removed)
      propagateCustomAttributeRemove(attrName, sourceId);
   else if (changed)
      propagateCustomAttributeChange(attrName, provided.value, provided.flags, provided.sourceObject);
}

void NObject::updateOrDeleteCustomAttributeOnParentRemove(const wchar_t *attrName, uint32_t parentId)
{
   LockGuard propagation(propagationLock);
   CustomAttribute provided = getCustomAttributeFromParent(attrName);

   customAttributeLock.lock();
   CustomAttribute *attr = customAttributes.get(attrName);
   if (attr == nullptr)
   {
      customAttributeLock.unlock();
      return;
   }

   uint32_t removedSource = 0;
   bool removed = false;
   bool takenOver = false;
   if (attr->isRedefined())
   {
      RehomeRedefinition(attr, provided);
      customAttributeChanged(attrName, attr->value.cstr());
   }
   else if (attr->isInheritable() && !attr->isConflict())
   {
      removedSource = attr->sourceObject;
      customAttributes.remove(attrName);
      removed = true;
      customAttributeChanged(attrName, nullptr);
   }
   else if (attr->isConflict())
   {
      if (attr->sourceObject == parentId)
      {
         TakeValue(attr, provided);
         takenOver = true;
      }
      if (!checkCustomAttributeInConflict(attrName, 0))
      {
         attr->flags &= ~CAF_CONFLICT;
         if (!takenOver && provided.isInheritable())
         {
            TakeValue(attr, provided);
            takenOver = true;
         }
      }
      customAttributeChanged(attrName, attr->value.cstr());
   }
   customAttributeLock.unlock();

   if (removed)
      propagateCustomAttributeRemove(attrName, removedSource);
   else if (takenOver)
      propagateCustomAttributeChange(attrName, provided.value, provided.flags, provided.sourceObject);
}

void NObject::reinheritCustomAttribute(const wchar_t *attrName, uint32_t oldSource, uint32_t removalSource)
{
   bool conflict = checkCustomAttributeInConflict(attrName, oldSource);
   CustomAttribute direct = getCustomAttributeFromParent(attrName, oldSource);
   if (direct.isInheritable())
   {
      setInheritedCustomAttribute(attrName, direct.value, direct.flags, oldSource, conflict);
      return;
   }
   CustomAttribute provided = getCustomAttributeFromParent(attrName);
   if (provided.isInheritable())
      setInheritedCustomAttribute(attrName, provided.value, provided.flags, provided.sourceObject, conflict);
   else
      propagateCustomAttributeRemove(attrName, removalSource);
}
