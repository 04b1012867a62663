// Per-opcode lookup tables, generated from the opcode table so that they
// cannot drift out of opcode order.
#include <ovsl-instruction.h>

namespace
{
#define OVSL_CHECK_CODE(code, name, mnemonic, kind, stackItems) static_assert(name == code, #name " is out of order");
OVSL_OPCODES(OVSL_CHECK_CODE)
#undef OVSL_CHECK_CODE

// ORDER OP
const OVSL_OperandKind s_operandKinds[] = {
#define OVSL_KIND_ROW(code, name, mnemonic, kind, stackItems) OPERAND_##kind,
    OVSL_OPCODES(OVSL_KIND_ROW)
#undef OVSL_KIND_ROW
};

// ORDER OP
const char *const s_mnemonics[] = {
#define OVSL_MNEMONIC_ROW(code, name, mnemonic, kind, stackItems) mnemonic,
    OVSL_OPCODES(OVSL_MNEMONIC_ROW)
#undef OVSL_MNEMONIC_ROW
};

// ORDER OP
const OVSL_StackItems s_stackItems[] = {
#define OVSL_STACK_ITEMS_ROW(code, name, mnemonic, kind, stackItems) OVSL_StackItems::stackItems,
    OVSL_OPCODES(OVSL_STACK_ITEMS_ROW)
#undef OVSL_STACK_ITEMS_ROW
};

static_assert(countof(s_operandKinds) == OVSL_OPCODE_COUNT);

bool IsKnownOpcode(int opcode)
{
   return (opcode >= 0) && (opcode < OVSL_OPCODE_COUNT);
}
} // namespace

OVSL_OperandKind OVSLGetOperandKind(int opcode)
{
   return IsKnownOpcode(opcode) ? s_operandKinds[opcode] : OPERAND_NONE;
}

const char *OVSLGetOpcodeMnemonic(int opcode)
{
   return IsKnownOpcode(opcode) ? s_mnemonics[opcode] : "???";
}

OVSL_StackItems OVSLGetStackItemsUse(int opcode)
{
   return IsKnownOpcode(opcode) ? s_stackItems[opcode] : OVSL_StackItems::UNUSED;
}
