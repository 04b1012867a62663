// An object's custom attributes replaced from a client message: the whole list checked before
// any of it is applied, then set, and the attributes the message left out removed.
#include "ovsrv-nobject.h"

#include "attribute-json.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovstrset.h>

#include <algorithm>

namespace
{
struct ReceivedAttribute
{
   String name;
   SharedString value;
   uint32_t flags;
};

struct RemovedRedefinition
{
   String name;
   uint32_t sourceObject;
};
} // namespace

static bool IsSystemName(const wchar_t *attrName)
{
   return attrName[0] == L'$';
}

// Each element applied brings its value field, so a message holds no more
// of them than it has fields; a larger count from a client must not make us
// loop for it.
static uint32_t ReadReceivedAttributes(const OVCPMessage &msg, const wchar_t *objectName, uint32_t objectId,
                                       std::vector<ReceivedAttribute> *received)
{
   uint32_t count = ReadListCount(msg, VID_NUM_CUSTOM_ATTRIBUTES);
   uint32_t fieldId = VID_CUSTOM_ATTRIBUTES_BASE;
   for (uint32_t i = 0; i < count; i++, fieldId += 3)
   {
      wchar_t attrName[128];
      msg.getFieldAsString(fieldId, attrName, 128);
      wchar_t *value = msg.getFieldAsString(fieldId + 1);
      if (IsSystemName(attrName) || value == nullptr)
      {
         MemFree(value);
         continue;
      }
      uint32_t flags = msg.getFieldAsUInt32(fieldId + 2) & (CAF_INHERITABLE | CAF_JSON);
      SharedString stored(value);
      MemFree(value);
      if ((flags & CAF_JSON) != 0)
      {
         json_t *json = ParseStructuredValue(stored.cstr());
         if (json == nullptr)
         {
            ovlog_debug_tag(L"obj.attr", 4,
                            L"NObject::setCustomAttributesFromMessage(%ls [%u]): value of custom attribute \"%ls\" marked as "
                            L"structured is not a valid JSON object or array",
                            objectName, objectId, attrName);
            return RCC_INVALID_ARGUMENT;
         }
         stored = SerializeStructuredValue(json);
         json_decref(json);
      }
      received->push_back(ReceivedAttribute{String(attrName), stored, flags});
   }
   return RCC_SUCCESS;
}

uint32_t NObject::checkCustomAttributesFromMessage(const OVCPMessage &msg) const
{
   std::vector<ReceivedAttribute> received;
   return ReadReceivedAttributes(msg, name, id, &received);
}

uint32_t NObject::setCustomAttributesFromMessage(const OVCPMessage &msg)
{
   LockGuard propagation(propagationLock);
   // Everything is validated before anything is applied, so that a refused
   // message leaves the object as it was.
   std::vector<ReceivedAttribute> received;
   uint32_t rcc = ReadReceivedAttributes(msg, name, id, &received);
   if (rcc != RCC_SUCCESS)
      return rcc;

   StringSet receivedNames;
   for (const ReceivedAttribute &a : received)
   {
      setCustomAttribute(a.name, a.value, a.flags & CAF_JSON, ((a.flags & CAF_INHERITABLE) != 0) ? StateChange::SET : StateChange::CLEAR);
      receivedNames.add(a.name);
   }

   std::vector<String> removedInheritable;
   std::vector<RemovedRedefinition> removedRedefined;
   std::vector<String> toRemove;
   customAttributeLock.lock();
   for (KeyValuePair<CustomAttribute> a : customAttributes)
   {
      CustomAttribute *attr = a.value;
      if (IsSystemName(a.key) || (attr->isInherited() && !attr->isRedefined()))
         continue;
      if (attr->isRedefined() && !attr->isInherited())
      {
         attr->flags &= ~CAF_REDEFINED;
         continue;
      }
      if (receivedNames.contains(a.key))
         continue;
      toRemove.emplace_back(a.key);
      if (attr->isRedefined())
         removedRedefined.push_back(RemovedRedefinition{String(a.key), attr->sourceObject});
      else if (attr->isInheritable())
         removedInheritable.emplace_back(a.key);
   }
   for (const String &attrName : toRemove)
   {
      customAttributes.remove(attrName);
      customAttributeChanged(attrName, nullptr);
   }
   customAttributeLock.unlock();

   for (const String &attrName : removedInheritable)
      propagateCustomAttributeRemove(attrName, id);
   for (const RemovedRedefinition &r : removedRedefined)
      reinheritCustomAttribute(r.name, r.sourceObject, 0);
   return RCC_SUCCESS;
}
