// Writing a program as a compiled file (layout in program-format.h).
#include <ovsl-program.h>
#include "program-constant-codec.h"
#include "program-format.h"
#include <vector>

using namespace ovsl_format;

namespace
{
// Turns a program into one byte stream: a fixed header, then the code, constants, modules,
// functions and declarations sections in that order. The header holds offsets that are known only
// once the sections are out, so it is written twice, first to reserve its bytes and then with the
// positions collected in this struct. While instructions are written, constant operands are
// replaced by indexes into a shared table, which itself goes out straight after the code. Offsets
// count from the start of the stream.
struct SectionOffsets
{
   uint32_t code = 0;
   uint32_t constants = 0;
   uint32_t modules = 0;
   uint32_t functions = 0;
   uint32_t declarations = 0;
};

void WriteHeader(ByteStream &out, const SectionOffsets &offsets, uint32_t valueCount, uint32_t identifierCount)
{
   // Rewinds so that the second call overwrites the first header in place; both calls must write
   // the same number of bytes.
   out.seek(0);
   out.write(MAGIC, sizeof(MAGIC));
   out.writeByte(CURRENT_VERSION);
   out.writeByte(0);
   out.writeByte(0);
   out.writeByte(0);
   out.writeB(offsets.code);
   out.writeB(offsets.constants);
   out.writeB(offsets.modules);
   out.writeB(offsets.functions);
   out.writeB(valueCount);
   out.writeB(identifierCount);
   // Comes after the 32 bytes that a version 3 header has, so the earlier fields keep their places
   // in both versions.
   out.writeB(offsets.declarations);
}

void WriteIdentifier(ByteStream &out, const OVSL_Identifier &identifier)
{
   out.writeByte(identifier.length);
   out.write(identifier.value, identifier.length);
}

// The distinct constant operands in order of first use.
class ConstantTable
{
   // Borrowed pointers; the program still owns the values and must outlive the table.
   std::vector<OVSL_Value *> m_values;

 public:
   // Searches linearly and appends on a miss: operands "shared", "shared", "other" get 0, 0, 1.
   // The match must keep "007" and the number 7 apart, or the written text would be lost.
   uint32_t indexOf(OVSL_Value *value)
   {
      for (size_t i = 0; i < m_values.size(); i++)
      {
         if (OVSLSameConstant(m_values[i], value))
            return static_cast<uint32_t>(i);
      }
      m_values.push_back(value);
      return static_cast<uint32_t>(m_values.size() - 1);
   }

   // Entry order must equal index order, and no count is stored: the section ends where the
   // modules begin.
   void write(ByteStream &out) const
   {
      for (OVSL_Value *value : m_values)
         OVSLWriteConstant(out, value);
   }
};

// Adds to the constant table as a side effect, so the table is complete only after the last
// instruction.
void WriteInstruction(ByteStream &out, const OVSL_Instruction &instruction, ConstantTable *constants)
{
   out.writeB(instruction.m_opCode);
   out.writeB(instruction.m_stackItems);
   out.writeB(instruction.m_sourceLine);
   out.writeB(instruction.m_secondOperand);
   switch (OVSLGetOperandKind(instruction.m_opCode))
   {
   case OPERAND_ADDRESS:
   case OPERAND_UINT32:
      out.writeB(instruction.m_operand.m_valueUInt32);
      break;
   case OPERAND_INT32:
      out.writeB(instruction.m_operand.m_valueInt32);
      break;
   case OPERAND_INT64:
      out.writeB(instruction.m_operand.m_valueInt64);
      break;
   case OPERAND_UINT64:
      out.writeB(instruction.m_operand.m_valueUInt64);
      break;
   case OPERAND_IDENTIFIER:
      WriteIdentifier(out, *instruction.m_operand.m_identifier);
      break;
   case OPERAND_CONSTANT:
      out.writeB(constants->indexOf(instruction.m_operand.m_constant));
      break;
   // Other opcodes get no operand bytes; a reader has to know that from the opcode.
   default:
      break;
   }
}

// Counts uses, not distinct values: a string pushed twice counts as two.
uint32_t CountOperands(const StructArray<OVSL_Instruction> &code, OVSL_OperandKind kind)
{
   uint32_t count = 0;
   for (const OVSL_Instruction &instruction : code)
   {
      if (OVSLGetOperandKind(instruction.m_opCode) == kind)
         count++;
   }
   return count;
}

uint32_t Position(const ByteStream &out)
{
   return static_cast<uint32_t>(out.pos());
}
} // namespace

void OVSL_Program::serialize(ByteStream &out) const
{
   SectionOffsets offsets;
   // Pool hints follow from the content, so a program written twice gives
   // the same bytes.
   uint32_t valueCount = CountOperands(m_instructions, OPERAND_CONSTANT) + static_cast<uint32_t>(m_constants.size());
   uint32_t identifierCount = CountOperands(m_instructions, OPERAND_IDENTIFIER);
   WriteHeader(out, offsets, valueCount, identifierCount);

   // The constants section follows the code but its entries are numbered
   // while the code is written.
   ConstantTable constants;
   // Taken after the first header, which has moved the stream past the reserved bytes.
   offsets.code = Position(out);
   for (const OVSL_Instruction &instruction : m_instructions)
      WriteInstruction(out, instruction, &constants);

   offsets.constants = Position(out);
   constants.write(out);

   offsets.modules = Position(out);
   for (const OVSL_ModuleImport &module : m_requiredModules)
   {
      out.writeString(module.name);
      out.writeB(module.lineNumber);
      out.writeByte(module.flags);
   }

   offsets.functions = Position(out);
   for (const OVSL_Function &function : m_functions)
   {
      out.writeString(function.m_name.value, function.m_name.length);
      out.writeB(function.m_addr);
   }

   offsets.declarations = Position(out);
   // This section packs three lists together, so each needs its own count.
   out.writeB(static_cast<uint32_t>(m_functionImports.size()));
   for (const OVSL_FunctionImport &import : m_functionImports)
   {
      WriteIdentifier(out, import.module);
      WriteIdentifier(out, import.name);
      WriteIdentifier(out, import.alias);
      out.writeB(import.lineNumber);
   }
   out.writeB(static_cast<uint32_t>(m_constants.size()));
   for (const OVSL_Constant &constant : m_constants)
   {
      WriteIdentifier(out, constant.name);
      OVSLWriteConstant(out, constant.value);
   }
   out.writeB(static_cast<uint32_t>(m_metadata.size()));
   for (const auto &entry : m_metadata)
   {
      out.writeString(entry.key);
      out.writeString((entry.value != nullptr) ? entry.value : L"");
   }

   size_t end = out.pos();
   WriteHeader(out, offsets, valueCount, identifierCount);
   // Leaves the stream at its end, so a later write does not land on the code section.
   out.seek(static_cast<ssize_t>(end));
}
