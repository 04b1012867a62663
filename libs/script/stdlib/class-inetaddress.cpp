// The script class "InetAddress": attributes and string form of an IP
// address with its mask length, and its construction from scripts.
#include "native-netclasses.h"
#include <ovsl-errors.h>
#include <ovsl-netclasses.h>
#include <ovsl-vm.h>

OVSL_InetAddressClass g_ovslInetAddressClass;

static const wchar_t *FamilyName(const InetAddress &address)
{
   switch (address.getFamily())
   {
   case AF_INET:
      return L"inet";
   case AF_INET6:
      return L"inet6";
   default:
      return L"unspec";
   }
}

static const OVSL_AttributeReader<InetAddress> s_attributes[] = {
    {"address", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(a.toString().cstr()); }},
    {"family", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(FamilyName(a)); }},
    {"isAnyLocal", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(a.isAnyLocal()); }},
    {"isBroadcast", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(a.isBroadcast()); }},
    {"isLinkLocal", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(a.isLinkLocal()); }},
    {"isLoopback", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(a.isLoopback()); }},
    {"isMulticast", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(a.isMulticast()); }},
    {"isSubnetBase", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(a.equals(a.getSubnetAddress())); }},
    {"isSubnetBroadcast", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(a.isSubnetBroadcast(a.getMaskBits())); }},
    {"isValid", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(a.isValid()); }},
    {"isValidUnicast", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(a.isValidUnicast()); }},
    {"mask", [](const InetAddress &a, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(a.getMaskBits())); }},
    {"subnet", [](const InetAddress &a, OVSL_VM *vm) { return OVSL_InetAddressClass::createObject(vm, a.getSubnetAddress()); }},
};

OVSL_Value *OVSL_InetAddressClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_attributes);
}

void OVSL_InetAddressClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<InetAddress *>(object->getData());
}

void OVSL_InetAddressClass::toString(StringBuffer *buffer, OVSL_Object *object)
{
   auto address = static_cast<const InetAddress *>(object->getData());
   if (address != nullptr)
      buffer->append(address->toString());
}

OVSL_Value *OVSL_InetAddressClass::createObject(OVSL_VM *vm, const InetAddress &address)
{
   return vm->createObjectValue(&g_ovslInetAddressClass, new InetAddress(address));
}

int F_new_InetAddress(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   InetAddress address;
   if (argc > 0)
   {
      if (!argv[0]->isString())
         return OVSL_ERR_NOT_STRING;
      address = InetAddress::parse(argv[0]->getValueAsCString());
   }
   if (argc > 1)
   {
      if (!argv[1]->isInteger())
         return OVSL_ERR_NOT_INTEGER;
      address.setMaskBits(argv[1]->getValueAsInt32());
   }
   *result = OVSL_InetAddressClass::createObject(vm, address);
   return OVSL_ERR_SUCCESS;
}
