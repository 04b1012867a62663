// Strings, booleans and numbers as receivers of methods and attributes: the
// machine asks here, and the string form of the receiver answers.
#include "ovsl-vm.h"
#include "string-methods.h"

int OVSL_VM::callStringMethod(OVSL_Value *receiver, const OVSL_Identifier &name, int argc, OVSL_Value **argv, OVSL_Value **result)
{
   const OVSL_StringMethod *method = OVSLFindStringMethod(name);
   if (method == nullptr)
      return OVSL_ERR_NO_SUCH_METHOD;
   if (method->argc != -1 && method->argc != argc)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   return method->handler(receiver, argc, argv, result, this);
}

OVSL_Value *OVSL_VM::getStringAttribute(OVSL_Value *value, const OVSL_Identifier &name)
{
   static const OVSL_Identifier isEmptyAttribute("isEmpty");
   static const OVSL_Identifier lengthAttribute("length");
   uint32_t length;
   value->getValueAsString(&length);
   if (name == isEmptyAttribute)
      return createValue(length == 0);
   if (name == lengthAttribute)
      return createValue(length);
   return nullptr;
}
