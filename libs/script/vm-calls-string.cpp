// Strings, booleans and numbers as receivers of methods and attributes: the
// machine asks here, and every name is unknown to them (a method is error
// 30, an attribute error 15).
#include "ovsl-vm.h"

int OVSL_VM::callStringMethod(OVSL_Value *receiver, const OVSL_Identifier &name, int argc, OVSL_Value **argv, OVSL_Value **result)
{
   return OVSL_ERR_NO_SUCH_METHOD;
}

OVSL_Value *OVSL_VM::getStringAttribute(OVSL_Value *value, const OVSL_Identifier &name)
{
   return nullptr;
}
