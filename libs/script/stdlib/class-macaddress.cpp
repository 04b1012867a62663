// The script class "MacAddress": a hardware address with its attributes,
// comparison and text forms, and its construction from scripts.
#include "native-netclasses.h"
#include <ovsl-errors.h>
#include <ovsl-netclasses.h>
#include <ovsl-vm.h>

OVSL_MacAddressClass g_ovslMacAddressClass;

static const MacAddress &AddressOf(OVSL_Object *object)
{
   return *static_cast<const MacAddress *>(object->getData());
}

static int Equals(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   MacAddress other;
   if (argv[0]->isObject(g_ovslMacAddressClass.getName()))
      other = AddressOf(argv[0]->getValueAsObject());
   else if (argv[0]->isString())
      other = MacAddress::parse(argv[0]->getValueAsCString());
   else
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(AddressOf(object).equals(other));
   return OVSL_ERR_SUCCESS;
}

// The notation is one of the MacAddressNotation constants of the script
// environment, which share their numbers with the base library's.
static int ToString(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if ((argc > 0) && !argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   auto notation = static_cast<MacAddressNotation>((argc > 0) ? argv[0]->getValueAsInt32() : 1);
   *result = vm->createValue(AddressOf(object).toString(notation).cstr());
   return OVSL_ERR_SUCCESS;
}

OVSL_MacAddressClass::OVSL_MacAddressClass()
{
   setName(L"MacAddress");
   m_methods.emplace(OVSL_Identifier("equals"), OVSL_ExtMethod{Equals, 1});
   m_methods.emplace(OVSL_Identifier("toString"), OVSL_ExtMethod{ToString, -1});
}

static const OVSL_AttributeReader<MacAddress> s_attributes[] = {
    {"isBroadcast", [](const MacAddress &a, OVSL_VM *vm) { return vm->createValue(a.isBroadcast()); }},
    {"isMulticast", [](const MacAddress &a, OVSL_VM *vm) { return vm->createValue(a.isMulticast()); }},
    {"isValid", [](const MacAddress &a, OVSL_VM *vm) { return vm->createValue(a.isValid()); }},
};

OVSL_Value *OVSL_MacAddressClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_attributes);
}

void OVSL_MacAddressClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<MacAddress *>(object->getData());
}

void OVSL_MacAddressClass::toString(StringBuffer *buffer, OVSL_Object *object)
{
   auto address = static_cast<const MacAddress *>(object->getData());
   if (address != nullptr)
      buffer->append(address->toString(MacAddressNotation::COLON_SEPARATED));
}

OVSL_Value *OVSL_MacAddressClass::createObject(OVSL_VM *vm, const MacAddress &address)
{
   return vm->createObjectValue(&g_ovslMacAddressClass, new MacAddress(address));
}

int F_new_MacAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   MacAddress address;
   if (argc > 0)
   {
      if (!argv[0]->isString())
         return OVSL_ERR_NOT_STRING;
      address = MacAddress::parse(argv[0]->getValueAsCString());
   }
   *result = OVSL_MacAddressClass::createObject(vm, address);
   return OVSL_ERR_SUCCESS;
}
