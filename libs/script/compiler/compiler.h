// OVSL_Compiler: one compilation run. It ties the scanner, the parser and the
// program builder together, keeps the first error and the warnings, and holds
// the bookkeeping the parser's actions need for control flow (loop targets,
// break lists, the values that loops and switches keep on the data stack).
//
// Invariants: only the first error counts (a lexical error therefore wins
// over the syntax error it causes); the error line is the scanner's line when
// the error was found. Not thread-safe: lives on the caller's stack for one
// call.
#pragma once

#include "program-builder.h"
#include <ovsl-compiler.h>

#include <vector>

class OVSL_Lexer;

class OVSL_Compiler
{
   struct ContinueTarget
   {
      uint32_t addr; // OVSL_UNRESOLVED until known (the condition of do-while)
      std::vector<uint32_t> pending;
      int stackedValues; // what the loop itself keeps on the stack at its target
   };

   struct SwitchState
   {
      bool hasCase = false;
      bool lastCaseIsRange = false;
   };

   struct SelectState
   {
      int entries = 0;
      std::vector<uint32_t> endJumps;
   };

   StringBuffer m_errorText;
   int32_t m_errorLine;
   ObjectArray<OVSL_CompilationWarning> *m_warnings;
   OVSL_Lexer *m_lexer;
   OVSL_ProgramBuilder *m_builder;

   std::vector<ContinueTarget> m_continueTargets;
   std::vector<std::vector<uint32_t>> m_breakLevels;
   std::vector<SwitchState> m_switches;
   std::vector<SelectState> m_selects;
   int m_stackedLoopValues;

   void finishPreviousCase();

public:
   int16_t m_identifierOpcode;

   // Warnings go to the given list (may be null: they are then dropped).
   explicit OVSL_Compiler(ObjectArray<OVSL_CompilationWarning> *warnings);

   void setLexer(OVSL_Lexer *lexer) { m_lexer = lexer; }
   void setBuilder(OVSL_ProgramBuilder *builder) { m_builder = builder; }
   int getCurrentLine() const;

   void error(int line, const char *message);
   void error(const char *message) { error(getCurrentLine(), message); }
   void warning(const wchar_t *format, ...);
   bool hasError() const { return m_errorLine != 0 || !m_errorText.isEmpty(); }
   const wchar_t *getErrorText() const { return m_errorText.cstr(); }
   int32_t getErrorLine() const { return m_errorLine; }

   // Loops: "continue" targets and "break" levels.
   // A foreach loop enters its stacked-value construct before it pushes its
   // target: its iterator stays for the next round.
   void pushContinueTarget(uint32_t addr) { m_continueTargets.push_back({addr, {}, m_stackedLoopValues}); }
   void resolveContinueTarget(uint32_t addr);
   void popContinueTarget() { m_continueTargets.pop_back(); }
   void openBreakLevel() { m_breakLevels.emplace_back(); }
   void closeBreakLevel();
   bool emitBreak();
   bool emitContinue();

   // Values that foreach loops and switches keep on the stack ("return" drops them).
   void enterStackedValueConstruct() { m_stackedLoopValues++; }
   void leaveStackedValueConstruct() { m_stackedLoopValues--; }
   int getStackedValues() const { return m_stackedLoopValues; }

   void beginSwitch() { m_switches.emplace_back(); }
   void beginCase();
   void markCase(bool range) { m_switches.back().lastCaseIsRange = range; }
   void beginDefault() { finishPreviousCase(); }
   void endSwitch() { m_switches.pop_back(); }

   void beginSelect() { m_selects.emplace_back(); }
   void endSelectEntry();
   void endSelect(const char *selector);

   // Expression code that depends on names.
   void emitVariablePush(const char *name);
   void emitCompoundIdentifier(const char *name);
   void emitCaseTest(int16_t opcode, int16_t constRefOpcode, OVSL_Value *constant, const char *name);
   void emitCall(const char *name, int argc, bool optional);
   void emitConstructorCall(const char *className, int argc);
   void finishFormatString();
};
