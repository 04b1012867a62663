// The printable value of a script's SNMP variable: it needs the MIB tree's
// display hints, which live here rather than with the script class.
#include "ovcore-comm-snmp.h"
#include "ovcore-script-objects-snmp-varbind.h"

#include <ovsl-vm.h>
#include <ovsnmp.h>

// Characters of the text the attribute gives.
static const size_t PRINTABLE_TEXT_LENGTH = 1024;

OVSL_Value *SnmpVarBindPrintableValue(const SNMP_Variable &variable, OVSL_VM *vm)
{
   wchar_t buffer[PRINTABLE_TEXT_LENGTH];
   return vm->createValue(FormatSNMPValue(&variable, buffer, PRINTABLE_TEXT_LENGTH));
}
