// Code generation that depends on what a name refers to or on the construct's neighbours:
// variables, constants and calls, switch cases that fall through, select entries, format strings.
#include "compiler.h"

#include <cstdio>

// Code of the constructs whose instructions depend on what a name refers to
// (with variables, constants, the script's own functions, modules) or on
// the construct's neighbours (switch cases, select entries, format strings).

void OVSL_Compiler::emitVariablePush(const char *name)
{
   const OVSL_IdentifierLocation *withVariable = m_builder->findWithVariable(name);
   if (withVariable != nullptr)
   {
      m_builder->addInstruction(getCurrentLine(), OPCODE_PUSH_EXPRVAR, name, 0, withVariable->addr);
      m_builder->addInstruction(getCurrentLine(), OPCODE_SET_EXPRVAR, name, 0);
   }
   else
   {
      m_builder->addInstruction(getCurrentLine(), OPCODE_PUSH_VARIABLE, name);
   }
}

void OVSL_Compiler::emitCompoundIdentifier(const char *name)
{
   if (!strcmp(name, "OVSL::Classes") || !strcmp(name, "OVSL::Functions"))
   {
      m_builder->addInstruction(getCurrentLine(), OPCODE_PUSH_PROPERTY, name);
      return;
   }
   OVSL_Value *constant = m_builder->getConstantValue(name);
   if (constant != nullptr)
   {
      m_builder->addInstruction(getCurrentLine(), OPCODE_PUSH_CONSTANT, constant);
      return;
   }
   m_builder->addInstruction(getCurrentLine(), OPCODE_PUSH_CONSTREF, name);
   m_builder->addRequiredModule(name, getCurrentLine(), true, false, true);
}

// A case value given by name is compiled in when the constant is known now,
// else the machine looks the name up when the case runs.
void OVSL_Compiler::emitCaseTest(int16_t opcode, int16_t constRefOpcode, OVSL_Value *constant, const char *name)
{
   if (constant == nullptr)
      constant = m_builder->getConstantValue(name);
   if (constant != nullptr)
      m_builder->addInstruction(getCurrentLine(), opcode, constant);
   else
      m_builder->addInstruction(getCurrentLine(), constRefOpcode, name);
}

// Every case but the last ends with a jump over the next case's four test
// instructions, so a case without "break" falls through into the next one's
// statements. The test jumps of the previous case are resolved here, once
// it is known where the next test (or the default part) starts.
void OVSL_Compiler::beginCase()
{
   SwitchState &state = m_switches.back();
   if (state.hasCase)
   {
      m_builder->addJump(getCurrentLine(), OPCODE_JMP, m_builder->getCodeSize() + 5);
      finishPreviousCase();
   }
   state.hasCase = true;
}

void OVSL_Compiler::finishPreviousCase()
{
   SwitchState &state = m_switches.back();
   if (!state.hasCase)
      return;
   if (state.lastCaseIsRange)
   {
      m_builder->resolveLastJump(OPCODE_JNZ);
      m_builder->resolveLastJump(OPCODE_JNZ);
   }
   else
   {
      m_builder->resolveLastJump(OPCODE_JZ);
   }
}

void OVSL_Compiler::endSelectEntry()
{
   SelectState &state = m_selects.back();
   state.endJumps.push_back(m_builder->addInstruction(getCurrentLine(), OPCODE_NOP));
   m_builder->resolveLastJump(OPCODE_JMP);
   state.entries++;
}

void OVSL_Compiler::endSelect(const char *selector)
{
   SelectState &state = m_selects.back();
   m_builder->addInstruction(getCurrentLine(), OPCODE_SELECT, selector, static_cast<int16_t>(state.entries));
   for (uint32_t position : state.endJumps)
      m_builder->patchToJump(position, m_builder->getCodeSize());
   m_selects.pop_back();
}

void OVSL_Compiler::emitCall(const char *name, int argc, bool optional)
{
   int line = getCurrentLine();
   if (!strcmp(name, "__invoke") && (argc > 0))
   {
      m_builder->addInstruction(line, OPCODE_CALL_INDIRECT, static_cast<int16_t>(argc - 1));
      return;
   }
   m_builder->addInstruction(line, OPCODE_CALL_BY_NAME, name, static_cast<int16_t>(argc),
                             optional ? OVSL_OPTIONAL_CALL : OVSL_NO_SECOND_OPERAND);
   if (strstr(name, "::") != nullptr)
      m_builder->addRequiredModule(name, line, true, false, optional);

   OVSL_Environment *environment = m_builder->getEnvironment();
   const OVSL_ExtFunction *function = (environment != nullptr) ? environment->findFunction(OVSL_Identifier(name)) : nullptr;
   if ((function != nullptr) && function->deprecated)
      warning(L"Function \"%s\" is deprecated", name);
}

void OVSL_Compiler::emitConstructorCall(const char *className, int argc)
{
   char name[256];
   snprintf(name, sizeof(name), "__new@%s", className);
   m_builder->addInstruction(getCurrentLine(), OPCODE_CALL_BY_NAME, name, static_cast<int16_t>(argc));
}

void OVSL_Compiler::finishFormatString()
{
   int elements = m_builder->getFormatStringElements();
   if (elements == 0)
      m_builder->addInstruction(getCurrentLine(), OPCODE_PUSH_CONSTANT, m_builder->newValue(static_cast<const char *>("")));
   else if (elements > 1)
      m_builder->addInstruction(getCurrentLine(), OPCODE_FSTR, static_cast<int16_t>(elements));
}
