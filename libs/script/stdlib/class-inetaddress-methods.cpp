// Methods of the script class "InetAddress": subnet and range tests and
// comparison with addresses given as objects or as text.
#include <ovsl-errors.h>
#include <ovsl-netclasses.h>
#include <ovsl-vm.h>

static const InetAddress &AddressOf(OVSL_Object *object)
{
   return *static_cast<const InetAddress *>(object->getData());
}

// Text that is no address gives an invalid address, which matches nothing.
static bool ReadAddressArgument(OVSL_Value *argument, InetAddress *address)
{
   if (argument->isObject(g_ovslInetAddressClass.getName()))
   {
      *address = AddressOf(argument->getValueAsObject());
      return true;
   }
   if (!argument->isString())
      return false;
   *address = InetAddress::parse(argument->getValueAsCString());
   return true;
}

static int Contains(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   InetAddress other;
   if (!ReadAddressArgument(argv[0], &other))
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(AddressOf(object).contains(other));
   return OVSL_ERR_SUCCESS;
}

static int Equals(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   InetAddress other;
   if (!ReadAddressArgument(argv[0], &other))
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(AddressOf(object).equals(other));
   return OVSL_ERR_SUCCESS;
}

static int InRange(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   InetAddress from, to;
   if (!ReadAddressArgument(argv[0], &from) || !ReadAddressArgument(argv[1], &to))
      return OVSL_ERR_NOT_STRING;
   const InetAddress &address = AddressOf(object);
   bool sameFamily = (from.getFamily() == address.getFamily()) && (to.getFamily() == address.getFamily());
   *result = vm->createValue(sameFamily && (from.compareTo(address) <= 0) && (address.compareTo(to) <= 0));
   return OVSL_ERR_SUCCESS;
}

static int SameSubnet(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isObject(g_ovslInetAddressClass.getName()))
      return OVSL_ERR_NOT_OBJECT;
   *result = vm->createValue(AddressOf(object).sameSubnet(AddressOf(argv[0]->getValueAsObject())));
   return OVSL_ERR_SUCCESS;
}

OVSL_InetAddressClass::OVSL_InetAddressClass()
{
   setName(L"InetAddress");
   m_methods.emplace(OVSL_Identifier("contains"), OVSL_ExtMethod{Contains, 1});
   m_methods.emplace(OVSL_Identifier("equals"), OVSL_ExtMethod{Equals, 1});
   m_methods.emplace(OVSL_Identifier("inRange"), OVSL_ExtMethod{InRange, 2});
   m_methods.emplace(OVSL_Identifier("sameSubnet"), OVSL_ExtMethod{SameSubnet, 1});
}
