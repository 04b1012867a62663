// OVSL_ProgramBuilder: collects what the parser's actions emit for one
// compilation (instructions, script constants, functions, imports, metadata),
// then resolves calls of the script's own functions, optimises the code and
// hands everything to a new OVSL_Program.
//
// The builder is the value manager of every constant value and identifier
// operand it emits; the program copies them into its own pools, so the
// builder keeps ownership and releases what it holds when destroyed.
//
// Invariants: an unresolved forward jump holds the address OVSL_UNRESOLVED;
// every instruction is stamped with the source line of the action that
// emitted it. Not thread-safe: one builder serves one compilation.
#pragma once

#include <ovsl-environment.h>
#include <ovsl-program.h>
#include <ovstrmap.h>

#include <vector>

// Address of a forward jump that is not yet back-patched.
constexpr uint32_t OVSL_UNRESOLVED = 0xFFFFFFFF;

// A "with" variable and the address of the block that computes it.
struct OVSL_IdentifierLocation
{
   OVSL_Identifier name;
   int32_t addr;
};

class OVSL_ProgramBuilder : public OVSL_ValueManager
{
   OVSL_Environment *m_environment;
   StructArray<OVSL_Instruction> m_instructions;
   StructArray<OVSL_Constant> m_constants;
   StructArray<OVSL_Function> m_functions;
   StructArray<OVSL_ModuleImport> m_requiredModules;
   StructArray<OVSL_FunctionImport> m_functionImports;
   StructArray<OVSL_FunctionImport> m_pendingImportSymbols;
   StringMap m_metadata;
   std::vector<std::vector<OVSL_IdentifierLocation>> m_withVariables;
   OVSL_Identifier m_lastDeclaredName;
   int m_formatStringElements;
   size_t m_valuesCreated;
   size_t m_identifiersCreated;

   OVSL_Instruction *appendInstruction(int line, int16_t opcode, int16_t stackItems, int32_t secondOperand);
   void releaseOperand(OVSL_Instruction *instruction);

public:
   // The environment stays the caller's; it answers constant and function
   // questions while the script is compiled.
   explicit OVSL_ProgramBuilder(OVSL_Environment *environment);
   ~OVSL_ProgramBuilder() override;

   OVSL_Environment *getEnvironment() const { return m_environment; }

   // Constant values and identifier operands of the builder's pools.
   template <typename... Args> OVSL_Value *newValue(Args &&...args)
   {
      m_valuesCreated++;
      return createValue(std::forward<Args>(args)...);
   }
   OVSL_Identifier *newIdentifier(const char *name);

   // Instruction emission; every call returns the new instruction's address.
   uint32_t addInstruction(int line, int16_t opcode, int16_t stackItems = 0);
   uint32_t addInstruction(int line, int16_t opcode, const char *identifier, int16_t stackItems = 0,
                           int32_t secondOperand = OVSL_NO_SECOND_OPERAND);
   // Takes the value over.
   uint32_t addInstruction(int line, int16_t opcode, OVSL_Value *constant, int16_t stackItems = 0);
   uint32_t addJump(int line, int16_t opcode, uint32_t addr, int16_t stackItems = 0);
   uint32_t addUnresolvedJump(int line, int16_t opcode) { return addJump(line, opcode, OVSL_UNRESOLVED); }

   // The most recent still unresolved jump of this opcode now targets the
   // current end of code plus offset (nested constructs resolve theirs first).
   void resolveLastJump(int16_t opcode, int offset = 0);
   // Turns a placeholder into a jump (break and the end of select entries).
   void patchToJump(uint32_t position, uint32_t addr);

   uint32_t getCodeSize() const { return static_cast<uint32_t>(m_instructions.size()); }
   const StructArray<OVSL_Instruction> &getCode() const { return m_instructions; }

   // Script constants; addConstant takes the value over and is false for a
   // name already defined (the value is then released).
   bool addConstant(const char *name, OVSL_Value *value);
   // A new value: the script's constant, else the environment's, else null.
   OVSL_Value *getConstantValue(const char *name);

   // False with the error text filled when the name is taken.
   bool addFunction(const char *name, uint32_t addr, char *errorText, size_t size);
   const StructArray<OVSL_Function> &getFunctions() const { return m_functions; }

   void addRequiredModule(const char *name, int line, bool stripLastElement, bool fullImport, bool optional);
   void addImportSymbol(const char *name, const char *alias, int line);
   void addFunctionImports(const char *module);

   // Metadata of the script; the key is prefixed with the name of the most
   // recent global or with-variable declaration.
   void setLastDeclaredName(const char *name) { m_lastDeclaredName.set(name, strlen(name)); }
   void addMetadata(const char *key, OVSL_Value *value);

   // "with" statements: a list of variables per statement being compiled.
   void beginWithStatement() { m_withVariables.emplace_back(); }
   void addWithVariable(const char *name, uint32_t blockAddr);
   const std::vector<OVSL_IdentifierLocation> *getWithVariables() const { return m_withVariables.empty() ? nullptr : &m_withVariables.back(); }
   const OVSL_IdentifierLocation *findWithVariable(const char *name) const;
   void endWithStatement() { m_withVariables.pop_back(); }

   // Elements of the format string being compiled.
   void resetFormatStringElements() { m_formatStringElements = 0; }
   void countFormatStringElement() { m_formatStringElements++; }
   int getFormatStringElements() const { return m_formatStringElements; }

   // Post-processing after a successful parse.
   void resolveLocalFunctionCalls();
   void optimize();
   // A new program with copies of everything collected (caller owns it).
   OVSL_Program *createProgram() const;
};
