// The lists of what an object that shows others names in its documents: object and item
// identifiers found anywhere in the JSON, for delegated read.
#include "ovcore-classes-delegate.h"

#include <jansson.h>

#include <cstring>

// Walks a JSON document to any depth and reports the object and item identifiers it names, which a
// DelegateObject collects into two sets. Lookups in those sets hold the owner's mutex;
// addReferences and clearReferences do not take it themselves.
static const char *const s_objectReferenceMembers[] = {"nodeId", "objectId", "baseObjectId", "rootObjectId", "contextObjectId"};

static bool IsObjectReferenceMember(const char *name)
{
   for (const char *member : s_objectReferenceMembers)
   {
      if (strcmp(name, member) == 0)
         return true;
   }
   return false;
}

// Expects an array or an object. For {"rows":[{"nodeId":5,"dciId":7}]} it descends twice and
// reports object 5 and item 7. Only integers count: "nodeId":"5" is ignored.
static void VisitDelegateReferences(json_t *value, const std::function<void(DelegateReference, uint32_t)> &visit)
{
   if (json_is_array(value))
   {
      size_t index;
      json_t *member;
      json_array_foreach(value, index, member)
      {
         // Plain values in an array have no member name to tell what they are, so {"nodeId":[5]}
         // reports nothing.
         if (json_is_object(member) || json_is_array(member))
            VisitDelegateReferences(member, visit);
      }
      return;
   }
   const char *name;
   json_t *member;
   json_object_foreach(value, name, member)
   {
      if (json_is_object(member) || json_is_array(member))
         VisitDelegateReferences(member, visit);
      else if (json_is_integer(member) && IsObjectReferenceMember(name))
         visit(DelegateReference::OBJECT, static_cast<uint32_t>(json_integer_value(member)));
      else if (json_is_integer(member) && (strcmp(name, "dciId") == 0))
         visit(DelegateReference::ITEM, static_cast<uint32_t>(json_integer_value(member)));
   }
}

void DelegateObject::forEachReference(json_t *document, const std::function<void(DelegateReference, uint32_t)> &visit)
{
   // A document that is null or a plain value yields no references.
   if (json_is_object(document) || json_is_array(document))
      VisitDelegateReferences(document, visit);
}

bool DelegateObject::isObjectShown(uint32_t objectId) const
{
   LockGuard guard(m_ownerMutex);
   return m_objects.contains(objectId);
}

bool DelegateObject::isItemShown(uint32_t itemId) const
{
   LockGuard guard(m_ownerMutex);
   return m_items.contains(itemId);
}

void DelegateObject::addReferences(json_t *document)
{
   // Adds to what the sets already hold; starting over from a new document takes a clearReferences
   // first.
   forEachReference(document,
                    [this](DelegateReference kind, uint32_t id) { ((kind == DelegateReference::OBJECT) ? m_objects : m_items).put(id); });
}

void DelegateObject::clearReferences()
{
   m_objects.clear();
   m_items.clear();
}
