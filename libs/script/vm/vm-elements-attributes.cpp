// Attribute reads and writes on containers, objects and plain values.
#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"

// Reads and writes attributes by name, with the value's type deciding who answers. A read replaces
// the value on the stack by its attribute; a write takes target and value, works on objects only
// and leaves the value as its result. Both gather an error code first and raise it after releasing
// what they popped.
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
      attribute = OVSLGetArrayAttribute(value->getValueAsArray(), name, this);
      break;
   case OVSL_VALUE_HASHMAP:
      attribute = OVSLGetHashMapAttribute(value->getValueAsHashMap(), name, this);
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
      // A safe read excuses null alone: an iterator or GUID is still an error.
      rc = (safe && value->isNull()) ? OVSL_ERR_SUCCESS : OVSL_ERR_NOT_OBJECT;
      attribute = (rc == OVSL_ERR_SUCCESS) ? createValue() : nullptr;
      break;
   default:
      attribute = getStringAttribute(value, name);
      break;
   }
   releaseValue(value);
   // Only a lookup that ran and found nothing gets here, so a safe read does not hide the internal
   // error of an object value without an object.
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

bool OVSL_VM::setAttribute(const OVSL_Identifier &name)
{
   if (!hasValues(2))
      return false;
   // The value was pushed last, so it comes off before its target.
   OVSL_Value *value = m_dataStack.pop();
   OVSL_Value *target = m_dataStack.pop();
   int rc = OVSL_ERR_SUCCESS;
   if (!target->isObject())
      rc = OVSL_ERR_NOT_OBJECT;
   else if (target->getValueAsObject() == nullptr)
      rc = OVSL_ERR_INTERNAL;
   else if (!target->getValueAsObject()->getClass()->setAttr(target->getValueAsObject(), name, value))
      rc = OVSL_ERR_NO_SUCH_ATTRIBUTE;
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
