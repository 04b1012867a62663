// A condition in client messages and JSON, and a client's change of its
// script, settings and inputs. The inputs a client sends are checked whole
// against the user's rights before anything of the request is applied.
#include "ovcore-classes-condition.h"
#include "ovcore-classes-requesting-user.h"

#include "ovcore-datacoll-catalogue.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-vm.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsl-program.h>
#include <ovthreadpool.h>

#include <jansson.h>

// Input records are ten field identifiers apart; a record starts only
// within the list range.
static const uint32_t INPUT_FIELD_STEP = 10;
// The writer and the reader both test a record's first field against this bound, so both stop a
// long list at the same record.
static const uint32_t INPUT_FIELD_LAST = 0x4FFFFFFF;

// Replaces the source text and the program together. The old text is freed before the new one is
// copied, so the argument must not be m_scriptSource itself. A null source leaves no program, and
// check() then returns at once. The condition's name is part of the compile context, so it should
// be set before this call.
void ConditionObject::setScript(const wchar_t *source)
{
   MemFree(m_scriptSource);
   m_scriptSource = MemCopyStringW(source);
   m_script.reset((source != nullptr) ? CompileServerScript(source, L"Object", this, 0, L"Condition::%ls", name) : nullptr);
}

void ConditionObject::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageLocked(msg, userId);
   msg->setField(VID_SCRIPT, (m_scriptSource != nullptr) ? m_scriptSource : L"");
   msg->setField(VID_ACTIVATION_EVENT, m_activationEventCode);
   msg->setField(VID_DEACTIVATION_EVENT, m_deactivationEventCode);
   msg->setField(VID_SOURCE_OBJECT, m_sourceObject);
   msg->setField(VID_ACTIVE_STATUS, static_cast<uint16_t>(m_activeStatus));
   msg->setField(VID_INACTIVE_STATUS, static_cast<uint16_t>(m_inactiveStatus));
   // The number of inputs travels with the settings; the records themselves are added by
   // fillMessageUnlocked().
   msg->setField(VID_NUM_ITEMS, static_cast<uint32_t>(m_inputs.size()));
}

// The item types are asked outside the mutex: they take other objects' locks.
void ConditionObject::fillMessageUnlocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageUnlocked(msg, userId);
   // Works on a copy taken under the mutex, so the list can change while the types are being
   // looked up.
   StructArray<INPUT_DCI> inputs = getInputs();
   uint32_t fieldId = VID_LIST_BASE_4;
   for (const INPUT_DCI &input : inputs)
   {
      if (fieldId > INPUT_FIELD_LAST)
         break;
      // With a step of 10, the first input fills base to base + 4 and the second base + 10 to base
      // + 14. The offsets 0 to 3 must match readInputs(); the item type at offset 4 is for the
      // client and is not read back.
      msg->setField(fieldId, input.id);
      msg->setField(fieldId + 1, input.nodeId);
      msg->setField(fieldId + 2, static_cast<uint16_t>(input.function));
      msg->setField(fieldId + 3, static_cast<uint16_t>(input.polls));
      msg->setField(fieldId + 4, static_cast<uint16_t>(GetDCObjectType(input.nodeId, input.id)));
      fieldId += INPUT_FIELD_STEP;
   }
}

// Builds a list from the message without touching the condition, so the access check and the
// modification can each call it and get the same inputs.
StructArray<INPUT_DCI> ConditionObject::readInputs(const OVCPMessage &msg)
{
   StructArray<INPUT_DCI> inputs;
   int count = ReadListCount(msg, VID_NUM_ITEMS);
   uint32_t fieldId = VID_LIST_BASE_4;
   // Ends at whichever comes first, the announced count or the end of the field range.
   for (int i = 0; (i < count) && (fieldId <= INPUT_FIELD_LAST); i++, fieldId += INPUT_FIELD_STEP)
   {
      INPUT_DCI *input = inputs.addPlaceholder();
      input->id = msg.getFieldAsUInt32(fieldId);
      input->nodeId = msg.getFieldAsUInt32(fieldId + 1);
      // Function and poll count are unsigned 16-bit fields, so both come out between 0 and 65535.
      input->function = msg.getFieldAsUInt16(fieldId + 2);
      input->polls = msg.getFieldAsUInt16(fieldId + 3);
   }
   return inputs;
}

// An object that does not exist cannot be checked, and the condition would
// read it unchecked once an object of that identifier is made.
uint32_t ConditionObject::checkInputAccess(const StructArray<INPUT_DCI> &inputs, uint32_t userId)
{
   for (const INPUT_DCI &input : inputs)
   {
      std::shared_ptr<NetObj> object = FindObjectById(input.nodeId, -1);
      if (object == nullptr)
         return RCC_INVALID_OBJECT_ID;
      // Read access to the object is needed whatever its kind. The first input that fails decides
      // the answer for the whole list.
      if (!object->checkAccessRights(userId, ACCESS_READ))
         return RCC_ACCESS_DENIED;
      // An object that collects no data has no item to ask about, and readInputValue() gives a
      // bare value for it.
      if (!object->isDataCollectionTarget())
         continue;
      auto &target = static_cast<DataCollectionTarget &>(*object);
      // The item is looked up twice, once with user 0 and once with the requesting user. One that
      // the first lookup finds and the second does not is closed to this user, and the request is
      // refused.
      if ((target.getDCObjectById(input.id, 0) != nullptr) && (target.getDCObjectById(input.id, userId) == nullptr))
         return RCC_ACCESS_DENIED;
   }
   return RCC_SUCCESS;
}

// Every input's item learns its new cache size, not only the new ones'.
static void QueueCacheSizeUpdates(const StructArray<INPUT_DCI> &inputs)
{
   for (const INPUT_DCI &input : inputs)
   {
      std::shared_ptr<NetObj> object = FindObjectById(input.nodeId, -1);
      if ((object == nullptr) || !object->isDataCollectionTarget())
         continue;
      auto target = std::static_pointer_cast<DataCollectionTarget>(object);
      uint32_t itemId = input.id;
      // The task holds its own shared pointer and a copy of the item's identifier, so it depends
      // neither on the object staying registered nor on the list being walked. It runs on a pool
      // thread because the item asks conditions for the size, and getCacheSizeForDCI() needs this
      // condition's mutex.
      ThreadPoolExecute(g_mainThreadPool, [target, itemId] { target->updateDCItemCacheSize(itemId); });
   }
}

// Outside the condition's lock: reading an item's access takes the item's
// lock, which is held while the item asks conditions for its cache size.
uint32_t ConditionObject::checkMessageModification(const OVCPMessage &msg, ClientSession *session) const
{
   uint32_t rcc = NetObj::checkMessageModification(msg, session);
   // An error from the base check is passed on first. The inputs are examined when the message
   // carries a list and there is a session to name the user.
   if ((rcc != RCC_SUCCESS) || (session == nullptr) || !msg.isFieldExist(VID_NUM_ITEMS))
      return rcc;
   return checkInputAccess(readInputs(msg), RequestingUserId(session));
}

// Applies just the fields that the message carries; the others keep their values. Access to the
// inputs is not examined here, so checkMessageModification() has to have accepted the same message
// before.
uint32_t ConditionObject::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   // Presence of the count tells "no change" from "no inputs": without the field the list stays,
   // with a count of 0 it is emptied.
   bool hasInputs = msg.isFieldExist(VID_NUM_ITEMS);
   StructArray<INPUT_DCI> inputs = hasInputs ? readInputs(msg) : StructArray<INPUT_DCI>();
   if (msg.isFieldExist(VID_SCRIPT))
   {
      wchar_t *source = msg.getFieldAsString(VID_SCRIPT);
      setScript(source);
      // setScript() has made its own copy, so the string taken from the message is freed here.
      MemFree(source);
   }
   if (msg.isFieldExist(VID_ACTIVATION_EVENT))
      m_activationEventCode = msg.getFieldAsUInt32(VID_ACTIVATION_EVENT);
   if (msg.isFieldExist(VID_DEACTIVATION_EVENT))
      m_deactivationEventCode = msg.getFieldAsUInt32(VID_DEACTIVATION_EVENT);
   if (msg.isFieldExist(VID_SOURCE_OBJECT))
      m_sourceObject = msg.getFieldAsUInt32(VID_SOURCE_OBJECT);
   if (msg.isFieldExist(VID_ACTIVE_STATUS))
      m_activeStatus = msg.getFieldAsUInt16(VID_ACTIVE_STATUS);
   if (msg.isFieldExist(VID_INACTIVE_STATUS))
      m_inactiveStatus = msg.getFieldAsUInt16(VID_INACTIVE_STATUS);
   if (hasInputs)
   {
      // The new list must be in place before the updates are queued, because the items' new sizes
      // are worked out from m_inputs.
      m_inputs = inputs;
      QueueCacheSizeUpdates(m_inputs);
   }
   return NetObj::modifyFromMessageInternal(msg, session);
}

json_t *ConditionObject::toJson(uint32_t flags)
{
   json_t *json = NetObj::toJson(flags);
   // Held to the end, so the inputs, the settings and the active flag in the JSON belong to one
   // moment.
   LockGuard guard(m_mutex);
   json_t *inputs = json_array();
   for (const INPUT_DCI &input : m_inputs)
   {
      // In jansson's format "I" takes a json_int_t and "i" an int. The casts on the unsigned
      // identifiers are needed because variadic arguments are not converted to what the format
      // expects.
      json_array_append_new(inputs, json_pack("{s:I,s:I,s:i,s:i}", "id", static_cast<json_int_t>(input.id), "nodeId",
                                              static_cast<json_int_t>(input.nodeId), "function", input.function, "polls", input.polls));
   }
   // The _new calls take over the reference to the value, so nothing has to be released here.
   json_object_set_new(json, "inputs", inputs);
   // A condition without script text gets a JSON null, and the member is still present.
   json_object_set_new(json, "script", (m_scriptSource != nullptr) ? json_string_w(m_scriptSource) : json_null());
   json_object_set_new(json, "activationEventCode", json_integer(m_activationEventCode));
   json_object_set_new(json, "deactivationEventCode", json_integer(m_deactivationEventCode));
   json_object_set_new(json, "sourceObject", json_integer(m_sourceObject));
   json_object_set_new(json, "activeStatus", json_integer(m_activeStatus));
   json_object_set_new(json, "inactiveStatus", json_integer(m_inactiveStatus));
   json_object_set_new(json, "isActive", json_boolean(m_isActive));
   json_object_set_new(json, "lastPoll", json_integer(m_lastPoll));
   return json;
}
