// The script class "SNMPVarBind": the name, type and value of an SNMP
// variable in its text, address and byte forms.
#include "ovcore-script-objects-snmp-varbind.h"

#include <ovbytestream.h>
#include <ovmacaddr.h>
#include <ovsl-bytestream.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsnmp.h>

#include <algorithm>

OVSL_SNMPVarBindClass g_ovslSnmpVarBindClass;

static SnmpVarBindValueFormatter s_valueFormatter = nullptr;

void SetSnmpVarBindValueFormatter(SnmpVarBindValueFormatter formatter)
{
   s_valueFormatter = formatter;
}

namespace
{
// Characters of the texts the attributes give.
constexpr size_t NAME_ATTRIBUTE_LENGTH = 640;
constexpr size_t VALUE_ATTRIBUTE_LENGTH = 1024;
// Characters of a value read with a code page.
constexpr size_t CODEPAGE_VALUE_LENGTH = 4096;

const SNMP_Variable &VariableOf(OVSL_Object *object)
{
   return *static_cast<const SNMP_Variable *>(object->getData());
}

OVSL_Value *NameOf(const SNMP_Variable &v, OVSL_VM *vm)
{
   wchar_t buffer[NAME_ATTRIBUTE_LENGTH];
   return vm->createValue(SnmpConvertOIDToTextW(v.getName().length(), v.getName().value(), buffer, NAME_ATTRIBUTE_LENGTH));
}

OVSL_Value *ValueOf(const SNMP_Variable &v, OVSL_VM *vm)
{
   wchar_t buffer[VALUE_ATTRIBUTE_LENGTH];
   return vm->createValue(v.getValueAsString(buffer, VALUE_ATTRIBUTE_LENGTH));
}

OVSL_Value *PrintableValueOf(const SNMP_Variable &v, OVSL_VM *vm)
{
   wchar_t buffer[VALUE_ATTRIBUTE_LENGTH];
   if (s_valueFormatter != nullptr)
      return vm->createValue(s_valueFormatter(&v, buffer, VALUE_ATTRIBUTE_LENGTH));
   bool convertedToHex;
   return vm->createValue(v.getValueAsPrintableString(buffer, VALUE_ATTRIBUTE_LENGTH, &convertedToHex));
}

OVSL_Value *ValueAsIpOf(const SNMP_Variable &v, OVSL_VM *vm)
{
   wchar_t buffer[16];
   return vm->createValue(v.getValueAsIPAddr(buffer));
}

OVSL_Value *ValueAsMacOf(const SNMP_Variable &v, OVSL_VM *vm)
{
   MacAddress address(v.getValue(), std::min(v.getValueLength(), static_cast<size_t>(MAC_ADDR_MAX_LENGTH)));
   return vm->createValue(address.toString(MacAddressNotation::COLON_SEPARATED).cstr());
}

const OVSL_AttributeReader<SNMP_Variable> s_varBindAttributes[] = {
    {"name", NameOf},
    {"printableValue", PrintableValueOf},
    {"type", [](const SNMP_Variable &v, OVSL_VM *vm) { return vm->createValue(v.getType()); }},
    {"value", ValueOf},
    {"valueAsIp", ValueAsIpOf},
    {"valueAsMac", ValueAsMacOf},
};

int VarBindValueAsByteStream(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   const SNMP_Variable &variable = VariableOf(object);
   auto stream = new ByteStream(std::max(variable.getValueLength(), static_cast<size_t>(1)));
   stream->write(variable.getValue(), variable.getValueLength());
   stream->seek(0, 0);
   *result = vm->createObjectValue(&g_ovslByteStreamClass, stream);
   return OVSL_ERR_SUCCESS;
}

int VarBindValueAsString(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isNull() && !argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   const char *codepage = argv[0]->isNull() ? nullptr : argv[0]->getValueAsMBString();
   wchar_t buffer[CODEPAGE_VALUE_LENGTH];
   *result = vm->createValue(VariableOf(object).getValueAsString(buffer, CODEPAGE_VALUE_LENGTH, codepage));
   return OVSL_ERR_SUCCESS;
}
} // namespace

OVSL_SNMPVarBindClass::OVSL_SNMPVarBindClass()
{
   setName(L"SNMPVarBind");
   m_methods.emplace(OVSL_Identifier("getValueAsByteStream"), OVSL_ExtMethod{VarBindValueAsByteStream, 0});
   m_methods.emplace(OVSL_Identifier("getValueAsString"), OVSL_ExtMethod{VarBindValueAsString, 1});
}

OVSL_Value *OVSL_SNMPVarBindClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_varBindAttributes);
}

void OVSL_SNMPVarBindClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<SNMP_Variable *>(object->getData());
}

OVSL_Value *CreateSnmpVarBindScriptObject(OVSL_VM *vm, SNMP_Variable *variable)
{
   return vm->createObjectValue(&g_ovslSnmpVarBindClass, variable);
}
