// The server functions SNMPGet, SNMPGetValue, SNMPSet and SNMPWalk: the
// requests of the "SNMPTransport" class's methods, with the functions'
// own argument order and checks; SNMPGetValue formats with the MIB tree's
// display hints, which is why they live here.
#include "ovcore-comm-snmp.h"
#include "ovcore-comm-script-functions.h"
#include "ovcore-script-objects-snmp-transport.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsnmp.h>

#include <memory>

namespace
{
// Numbers of an identifier SNMPGet parses.
constexpr size_t MAX_OID_NUMBERS = 128;
// Characters of a value SNMPGetValue gives.
constexpr size_t VALUE_TEXT_LENGTH = 4096;

// The checks SNMPGet, SNMPGetValue and SNMPWalk share: a transport object
// and an identifier with a text form.
int TransportAndIdentifier(OVSL_Value **argv)
{
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   if (!argv[0]->isObject(g_ovslSnmpTransportClass.getName()))
      return OVSL_ERR_BAD_CLASS;
   return OVSL_ERR_SUCCESS;
}
} // namespace

int F_SNMPGet(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = TransportAndIdentifier(argv);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   uint32_t numbers[MAX_OID_NUMBERS];
   size_t length = SnmpParseOIDW(argv[1]->getValueAsCString(), numbers, MAX_OID_NUMBERS);
   *result = (length > 0) ? SnmpGetFromScript(argv[0]->getValueAsObject(), SNMP_ObjectId(numbers, length), vm) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int F_SNMPGetValue(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = TransportAndIdentifier(argv);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   SNMP_ObjectId oid = SNMP_ObjectId::parse(argv[1]->getValueAsCString());
   SNMP_Variable *received = nullptr;
   if (!oid.isValid() || SnmpGetVariable(SnmpTransportOfScriptObject(argv[0]->getValueAsObject()), oid, &received, 0) != SNMP_ERR_SUCCESS)
   {
      *result = vm->createValue();
      return OVSL_ERR_SUCCESS;
   }
   std::unique_ptr<SNMP_Variable> variable(received);
   wchar_t buffer[VALUE_TEXT_LENGTH];
   *result = vm->createValue(FormatSNMPValue(variable.get(), buffer, VALUE_TEXT_LENGTH));
   return OVSL_ERR_SUCCESS;
}

int F_SNMPSet(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 3 || argc > 4)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!argv[1]->isString() || (!argv[2]->isString() && !argv[2]->isObject(L"ByteStream")) || (argc > 3 && !argv[3]->isString()))
      return OVSL_ERR_NOT_STRING;
   if (!argv[0]->isObject(g_ovslSnmpTransportClass.getName()))
      return OVSL_ERR_BAD_CLASS;
   *result = SnmpSetFromScript(argv[0]->getValueAsObject(), argv[1]->getValueAsCString(), argv[2],
                               (argc > 3) ? argv[3]->getValueAsCString() : nullptr, L"SNMPSet", vm);
   return OVSL_ERR_SUCCESS;
}

int F_SNMPWalk(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = TransportAndIdentifier(argv);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   *result = SnmpWalkFromScript(argv[0]->getValueAsObject(), argv[1]->getValueAsCString(), vm);
   return OVSL_ERR_SUCCESS;
}
