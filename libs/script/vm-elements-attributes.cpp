// Attribute reads and writes on containers, objects and plain values.
#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"

// The attributes of containers, until the containers answer them themselves.
static OVSL_Value *ArrayAttribute(const OVSL_Array *array, const OVSL_Identifier &name, OVSL_ValueManager *vm)
{
   // A null pointer means the name is unknown, whereas a null value is a real answer: minIndex and
   // maxIndex give it for an empty array, which has no indexes.
   if (name.equals(OVSL_Identifier("size")))
      return vm->createValue(static_cast<int32_t>(array->size()));
   if (name.equals(OVSL_Identifier("minIndex")))
      return (array->size() > 0) ? vm->createValue(static_cast<int32_t>(array->getMinIndex())) : vm->createValue();
   if (name.equals(OVSL_Identifier("maxIndex")))
      return (array->size() > 0) ? vm->createValue(static_cast<int32_t>(array->getMaxIndex())) : vm->createValue();
   return nullptr;
}

static OVSL_Value *HashMapAttribute(const OVSL_HashMap *map, const OVSL_Identifier &name, OVSL_ValueManager *vm)
{
   if (name.equals(OVSL_Identifier("size")))
      return vm->createValue(static_cast<int32_t>(map->size()));
   if (name.equals(OVSL_Identifier("keys")))
      return map->getKeys();
   if (name.equals(OVSL_Identifier("values")))
      return map->getValues();
   return nullptr;
}

// Replaces the value on top of the stack with its attribute. With safe set, a null value or an
// unknown name yields null instead of an error.
bool OVSL_VM::getAttribute(const OVSL_Identifier &name, bool safe)
{
   OVSL_Value *value = popValue();
   if (value == nullptr)
      return false;
   OVSL_Value *attribute = nullptr;
   int rc = OVSL_ERR_SUCCESS;
   switch (value->getDataType())
   {
   case OVSL_VALUE_ARRAY:
      attribute = ArrayAttribute(value->getValueAsArray(), name, this);
      break;
   case OVSL_VALUE_HASHMAP:
      attribute = HashMapAttribute(value->getValueAsHashMap(), name, this);
      break;
   case OVSL_VALUE_OBJECT:
   {
      OVSL_Object *object = value->getValueAsObject();
      if (object == nullptr)
         rc = OVSL_ERR_INTERNAL;
      else
         attribute = object->getClass()->getAttr(object, name);
      break;
   }
   case OVSL_VALUE_NULL:
   case OVSL_VALUE_ITERATOR:
   case OVSL_VALUE_GUID:
      // Only null is excused by safe; iterators and GUIDs raise the error either way.
      rc = (safe && value->isNull()) ? OVSL_ERR_SUCCESS : OVSL_ERR_NOT_OBJECT;
      attribute = (rc == OVSL_ERR_SUCCESS) ? createValue() : nullptr;
      break;
   default:
      // Strings, booleans and numbers end up here.
      attribute = getStringAttribute(value, name);
      break;
   }
   // The attribute is fetched before this, since releasing the value may destroy the container or
   // object it was read from.
   releaseValue(value);
   if (rc == OVSL_ERR_SUCCESS && attribute == nullptr)
   {
      if (!safe)
         rc = OVSL_ERR_NO_SUCH_ATTRIBUTE;
      else
         attribute = createValue();
   }
   if (rc != OVSL_ERR_SUCCESS)
   {
      error(rc);
      return false;
   }
   m_dataStack.push(attribute);
   return true;
}

// Expects the target with the new value on top of it, and leaves the value on the stack as the
// result of the assignment.
bool OVSL_VM::setAttribute(const OVSL_Identifier &name)
{
   // Checking for both first means the two pops below cannot run dry.
   if (!hasValues(2))
      return false;
   OVSL_Value *value = m_dataStack.pop();
   OVSL_Value *target = m_dataStack.pop();
   int rc = OVSL_ERR_SUCCESS;
   if (!target->isObject())
      rc = OVSL_ERR_NOT_OBJECT;
   else if (target->getValueAsObject() == nullptr)
      rc = OVSL_ERR_INTERNAL;
   else if (!target->getValueAsObject()->getClass()->setAttr(target->getValueAsObject(), name, value))
      rc = OVSL_ERR_NO_SUCH_ATTRIBUTE;
   // The target is finished with on success and failure alike; the value is released only on
   // failure, since success pushes it back.
   releaseValue(target);
   if (rc != OVSL_ERR_SUCCESS)
   {
      releaseValue(value);
      error(rc);
      return false;
   }
   m_dataStack.push(value);
   return true;
}
