// The compilation run's own state: the first error and its line, the warnings, and the break and
// continue jumps that wait for the end or the condition of their loop.
#include "compiler.h"
#include "lexer.h"

#include <cstdarg>

OVSL_Compiler::OVSL_Compiler(ObjectArray<OVSL_CompilationWarning> *warnings)
   : m_errorLine(0), m_warnings(warnings), m_lexer(nullptr), m_builder(nullptr), m_stackedLoopValues(0),
     m_identifierOpcode(OPCODE_BIND)
{
}

int OVSL_Compiler::getCurrentLine() const
{
   return (m_lexer != nullptr) ? m_lexer->getCurrentLine() : 1;
}

void OVSL_Compiler::error(int line, const char *message)
{
   if (hasError())
      return;
   m_errorLine = line;
   m_errorText.appendFormattedString(L"Error in line %d: ", line);
   m_errorText.appendUtf8String(message);
}

void OVSL_Compiler::warning(const wchar_t *format, ...)
{
   if (m_warnings == nullptr)
      return;
   wchar_t message[4096];
   va_list args;
   va_start(args, format);
   vswprintf(message, sizeof(message) / sizeof(wchar_t), format, args);
   va_end(args);
   m_warnings->add(new OVSL_CompilationWarning(getCurrentLine(), message));
}

void OVSL_Compiler::resolveContinueTarget(uint32_t addr)
{
   ContinueTarget &target = m_continueTargets.back();
   target.addr = addr;
   for (uint32_t position : target.pending)
      m_builder->patchToJump(position, addr);
   target.pending.clear();
}

void OVSL_Compiler::closeBreakLevel()
{
   for (uint32_t position : m_breakLevels.back())
      m_builder->patchToJump(position, m_builder->getCodeSize());
   m_breakLevels.pop_back();
}

bool OVSL_Compiler::emitBreak()
{
   if (m_breakLevels.empty())
   {
      error("\"break\" statement can be used only within loops, \"switch\", and \"select\" statements");
      return false;
   }
   m_breakLevels.back().push_back(m_builder->addInstruction(getCurrentLine(), OPCODE_NOP));
   return true;
}

// The target of a "continue" in a do-while loop is its condition, which
// comes after the body: such jumps wait as placeholders until it is reached.
bool OVSL_Compiler::emitContinue()
{
   if (m_continueTargets.empty())
   {
      error("\"continue\" statement can be used only within loops");
      return false;
   }
   ContinueTarget &target = m_continueTargets.back();
   // Switches between the loop and the "continue" keep their value on the
   // stack; left there, every round would grow the stack.
   int innerValues = m_stackedLoopValues - target.stackedValues;
   if (innerValues > 0)
      m_builder->addInstruction(getCurrentLine(), OPCODE_POP, static_cast<int16_t>(innerValues));
   if (target.addr == OVSL_UNRESOLVED)
      target.pending.push_back(m_builder->addInstruction(getCurrentLine(), OPCODE_NOP));
   else
      m_builder->addJump(getCurrentLine(), OPCODE_JMP, target.addr);
   return true;
}
