// Code written instruction by instruction, for tests of the listing, the
// file format and the optimiser without going through the compiler. Owns the
// constants and identifiers of its instructions and gives them back when
// destroyed.
#pragma once

#include <ovsl-program.h>
#include <string>

class HandCode
{
   OVSL_ValueManager m_vm;
   StructArray<OVSL_Instruction> m_code;
   StructArray<OVSL_Function> m_functions;

   OVSL_Instruction &append(int16_t opcode, int16_t stackItems)
   {
      OVSL_Instruction instruction;
      memset(&instruction, 0, sizeof(instruction));
      instruction.m_opCode = opcode;
      instruction.m_stackItems = stackItems;
      instruction.m_secondOperand = OVSL_NO_SECOND_OPERAND;
      instruction.m_sourceLine = m_code.size() + 1;
      return *m_code.add(instruction);
   }

 public:
   HandCode() = default;
   HandCode(const HandCode &) = delete;
   ~HandCode()
   {
      for (OVSL_Instruction &instruction : m_code)
      {
         if (OVSLGetOperandKind(instruction.m_opCode) == OPERAND_CONSTANT)
            m_vm.releaseValue(instruction.m_operand.m_constant);
         else if (OVSLGetOperandKind(instruction.m_opCode) == OPERAND_IDENTIFIER)
            m_vm.destroyIdentifier(instruction.m_operand.m_identifier);
      }
   }

   OVSL_ValueManager *vm() { return &m_vm; }
   StructArray<OVSL_Instruction> *code() { return &m_code; }
   StructArray<OVSL_Function> *functions() { return &m_functions; }

   HandCode &op(int16_t opcode, int16_t stackItems = 0)
   {
      append(opcode, stackItems);
      return *this;
   }
   HandCode &jump(int16_t opcode, uint32_t addr, int16_t stackItems = 0)
   {
      append(opcode, stackItems).m_operand.m_addr = addr;
      return *this;
   }
   HandCode &name(int16_t opcode, const char *identifier, int16_t stackItems = 0, int32_t secondOperand = OVSL_NO_SECOND_OPERAND)
   {
      OVSL_Instruction &instruction = append(opcode, stackItems);
      instruction.m_operand.m_identifier = m_vm.createIdentifier(identifier);
      instruction.m_secondOperand = secondOperand;
      return *this;
   }
   // Takes the value over; it must come from vm().
   HandCode &constant(int16_t opcode, OVSL_Value *value)
   {
      append(opcode, 0).m_operand.m_constant = value;
      return *this;
   }
   template <typename T> HandCode &push(T value) { return constant(OPCODE_PUSH_CONSTANT, m_vm.createValue(value)); }
   HandCode &literal(int16_t opcode, uint64_t bits)
   {
      append(opcode, 0).m_operand.m_valueUInt64 = bits;
      return *this;
   }
   HandCode &function(const char *name, uint32_t addr)
   {
      m_functions.add(OVSL_Function{OVSL_Identifier(name), addr});
      return *this;
   }

   OVSL_ProgramContent content() const
   {
      OVSL_ProgramContent content = {};
      content.code = m_code.getBuffer();
      content.codeSize = static_cast<size_t>(m_code.size());
      content.functions = m_functions.getBuffer();
      content.functionCount = static_cast<size_t>(m_functions.size());
      return content;
   }
};

// The listing of a program as text.
inline std::string Listing(const OVSL_Program &program)
{
   char *text = nullptr;
   size_t size = 0;
   FILE *fp = open_memstream(&text, &size);
   program.dump(fp);
   fclose(fp);
   std::string result(text, size);
   free(text);
   return result;
}
