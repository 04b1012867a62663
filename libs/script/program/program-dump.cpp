// The instruction listing of programs ("ovscript -d", VM traces).
#include <ovsl-program.h>

namespace
{
void DumpConstant(FILE *fp, OVSL_Value *value)
{
   // Containers and null get a bare marker without quotes, so a string constant whose text is
   // <null> still looks different in the listing.
   if (value->isHashMap())
      fputs("<hash map>", fp);
   else if (value->isArray())
      fputs("<array>", fp);
   else if (value->isNull())
      fputs("<null>", fp);
   else
      fprintf(fp, "\"%s\"", value->getValueAsMBString());
}

void DumpOperand(FILE *fp, const OVSL_Instruction &instruction)
{
   // The opcode alone tells which member of the operand is valid. An opcode put in the wrong group
   // would print a pointer as an address or follow a number as a pointer.
   const auto &operand = instruction.m_operand;
   switch (instruction.m_opCode)
   {
   case OPCODE_JMP:
   case OPCODE_JZ:
   case OPCODE_JNZ:
   case OPCODE_JZP:
   case OPCODE_JNZP:
   case OPCODE_CATCH:
      // Uses the same four-digit hex form as the address at the start of each line, so a target
      // can be found by its text: a jump to instruction 16 shows 0010.
      fprintf(fp, "%04X", operand.m_addr);
      break;
   case OPCODE_CALL:
      fprintf(fp, "%04X, %d", operand.m_addr, instruction.m_stackItems);
      break;
   case OPCODE_CALL_BY_NAME:
      fprintf(fp, (instruction.m_secondOperand == OVSL_OPTIONAL_CALL) ? "[optional] %s, %d" : "%s, %d", operand.m_identifier->value,
              instruction.m_stackItems);
      break;
   case OPCODE_PUSH_CONSTANT:
   case OPCODE_CASE:
   case OPCODE_CASELT:
   case OPCODE_CASEGT:
      DumpConstant(fp, operand.m_constant);
      break;
   case OPCODE_PUSH_VARIABLE:
   case OPCODE_BIND:
   case OPCODE_INC:
   case OPCODE_DEC:
   case OPCODE_AGET:
   case OPCODE_INCP:
   case OPCODE_DECP:
   case OPCODE_ARRAY:
   case OPCODE_ASET:
   case OPCODE_NAME:
   case OPCODE_GARRAY:
   case OPCODE_AGETS:
   case OPCODE_CASE_CONSTREF:
   case OPCODE_PUSH_CONSTREF:
   case OPCODE_CASELT_CONSTREF:
   case OPCODE_CASEGT_CONSTREF:
   case OPCODE_PUSH_PROPERTY:
      fputs(operand.m_identifier->value, fp);
      break;
   case OPCODE_POP:
   case OPCODE_ESET:
   case OPCODE_SREAD:
   case OPCODE_PUSHCP:
   case OPCODE_FSTR:
      // These opcodes show just the number kept in m_stackItems; m_operand is not touched.
      fprintf(fp, "%d", instruction.m_stackItems);
      break;
   case OPCODE_SET:
   case OPCODE_GLOBAL:
   case OPCODE_SELECT:
   case OPCODE_LOCAL:
   case OPCODE_CONCAT_ASSIGN:
      fprintf(fp, "%s, %d", operand.m_identifier->value, instruction.m_stackItems);
      break;
   case OPCODE_CAST:
      // Here m_stackItems is a value type code and not a count, so it is printed as a type name.
      fprintf(fp, "[%s]", OVSLValueTypeName(instruction.m_stackItems));
      break;
   case OPCODE_APPEND:
      fputs("ELEMENT", fp);
      break;
   case OPCODE_CALL_METHOD:
   case OPCODE_CALLS:
      fprintf(fp, "@%s, %d", operand.m_identifier->value, instruction.m_stackItems);
      break;
   case OPCODE_PUSH_EXPRVAR:
   case OPCODE_UPDATE:
      // The second operand is the address of the expression block, hence hex like the jump
      // targets.
      fprintf(fp, "(%s), %04X", operand.m_identifier->value, instruction.m_secondOperand);
      break;
   case OPCODE_SET_EXPRVAR:
      fprintf(fp, "(%s), %d", operand.m_identifier->value, instruction.m_stackItems);
      break;
   case OPCODE_PUSH_INT32:
      fprintf(fp, "%d", operand.m_valueInt32);
      break;
   case OPCODE_PUSH_UINT32:
      fprintf(fp, "%uU", operand.m_valueUInt32);
      break;
   case OPCODE_PUSH_INT64:
      // The cast makes the argument match %lld on platforms where int64_t is a plain long.
      fprintf(fp, "%lldL", static_cast<long long>(operand.m_valueInt64));
      break;
   case OPCODE_PUSH_UINT64:
      fprintf(fp, "%lluUL", static_cast<unsigned long long>(operand.m_valueUInt64));
      break;
   case OPCODE_PUSH_TRUE:
      fputs("true", fp);
      break;
   case OPCODE_PUSH_FALSE:
      fputs("false", fp);
      break;
   case OPCODE_PUSH_NULL:
      fputs("null", fp);
      break;
   case OPCODE_APPEND_ALL:
      fputs("ALL", fp);
      break;
   case OPCODE_CALL_INDIRECT:
      fprintf(fp, "(%d)", instruction.m_stackItems);
      break;
   default:
      break;
   }
}
} // namespace

void OVSLDumpInstruction(FILE *fp, uint32_t addr, const OVSL_Instruction &instruction)
{
   // Going through uint16_t stops sign extension: an opcode of -1 would print as FFFF and not as
   // FFFFFFFF.
   fprintf(fp, "%04X  %04X  %-6s  ", addr, static_cast<unsigned int>(static_cast<uint16_t>(instruction.m_opCode)),
           OVSLGetOpcodeMnemonic(instruction.m_opCode));
   DumpOperand(fp, instruction);
   fputc('\n', fp);
}

void OVSL_Program::dump(FILE *fp) const
{
   // An instruction's index is its address, the same numbering that jump operands use.
   for (int i = 0; i < m_instructions.size(); i++)
      OVSLDumpInstruction(fp, static_cast<uint32_t>(i), *m_instructions.get(i));
}
