// OVSL_Program: the result of compiling one script (its code, constants,
// functions, imports and metadata) and its compiled-file form.
//
// A program is immutable once built, so any number of virtual machines can
// copy code from one program. It owns the constant values and identifiers its
// instructions point to (they come from its own pools) and releases them when
// destroyed. Not thread-safe: a program is built or loaded by one thread;
// VMs on other threads may copy from it only once it is complete, and
// nothing may change it afterwards. Listing and writing build cached texts
// of constants, so only one thread at a time lists or writes a program.
//
// Compiled files: the layout is in program-format.h. Loading validates
// every field against the bytes really present, so a damaged or hostile file
// is refused with a message, never trusted.
#pragma once

#include <ovstrmap.h>
#include <ovstrlist.h>
#include <ovarray.h>
#include <ovbytestream.h>
#include <cstdio>
#include <vector>
#include "ovsl-instruction.h"
#include "ovsl-value.h"

// Flags of a required module.
constexpr uint8_t OVSL_IMPORT_OPTIONAL = 0x01;
constexpr uint8_t OVSL_IMPORT_FULL = 0x02;
constexpr uint8_t OVSL_IMPORT_WILDCARD = 0x04;

constexpr int OVSL_MAX_MODULE_NAME_LENGTH = 126;

// A module the script needs ("import M;", "A::f()", "A::CONST").
struct OVSL_ModuleImport
{
   wchar_t name[OVSL_MAX_MODULE_NAME_LENGTH + 1];
   int32_t lineNumber;
   uint8_t flags;
};

// One name of "import a, b as c from M;"; alias is the name itself when the
// script gives none.
struct OVSL_FunctionImport
{
   OVSL_Identifier module;
   OVSL_Identifier name;
   OVSL_Identifier alias;
   int32_t lineNumber;
};

// A script function ("$main" is the script body) and its entry address.
struct OVSL_Function
{
   OVSL_Identifier m_name;
   uint32_t m_addr;
};

// Instructions that some code address names: a jump or call target, a try
// frame's catch address, an expression block, a function entry or the
// return point a PUSHCP computes. Such an instruction may start a run of
// code reached from elsewhere. One flag per address, and one for the end.
std::vector<bool> OVSLFindJumpTargets(const StructArray<OVSL_Instruction> &code, const StructArray<OVSL_Function> &functions);

// A "const" definition of the script; the value belongs to the table's owner.
struct OVSL_Constant
{
   OVSL_Identifier name;
   OVSL_Value *value;
};

// What a finished compilation hands over to a new program. Everything is
// copied: constant and identifier operands and constant values go into the
// program's own pools, so the source keeps ownership of its data.
struct OVSL_ProgramContent
{
   const OVSL_Instruction *code;
   size_t codeSize;
   const OVSL_Constant *constants;
   size_t constantCount;
   const OVSL_Function *functions;
   size_t functionCount;
   const OVSL_ModuleImport *requiredModules;
   size_t requiredModuleCount;
   const OVSL_FunctionImport *functionImports;
   size_t functionImportCount;
   const StringMap *metadata; // may be null
   size_t valueCount;         // pool size hints: values and identifiers the source used
   size_t identifierCount;
};

class OVSL_Program : public OVSL_ValueManager
{
   StructArray<OVSL_Instruction> m_instructions;
   StructArray<OVSL_ModuleImport> m_requiredModules;
   StructArray<OVSL_FunctionImport> m_functionImports;
   StructArray<OVSL_Constant> m_constants;
   StructArray<OVSL_Function> m_functions;
   StringMap m_metadata;

   friend class OVSL_ProgramReader;

 public:
   // Copies the compilation result; the content's owner keeps its data.
   explicit OVSL_Program(const OVSL_ProgramContent &content);
   // Empty program whose pools take blocks of these many cells (at least 4).
   OVSL_Program(uint64_t valueCount, uint64_t identifierCount);
   OVSL_Program(const OVSL_Program &) = delete;
   OVSL_Program &operator=(const OVSL_Program &) = delete;
   ~OVSL_Program() override;

   // Nothing to run: no instruction, or the single NRET of an empty script.
   bool isEmpty() const;

   const StructArray<OVSL_Instruction> &getCode() const { return m_instructions; }
   const StructArray<OVSL_Function> &getFunctions() const { return m_functions; }
   const StructArray<OVSL_ModuleImport> &getModuleImports() const { return m_requiredModules; }
   const StructArray<OVSL_FunctionImport> &getFunctionImports() const { return m_functionImports; }
   const StructArray<OVSL_Constant> &getConstants() const { return m_constants; }
   const StringMap &getMetadata() const { return m_metadata; }

   // Module names in import order (caller owns the list); with flags, a name
   // is followed by its flag words, for example "Net::Tools [optional, wildcard]".
   StringList *getRequiredModules(bool withFlags) const;

   uint64_t getMemoryUsage() const override;

   // The instruction listing, one line per instruction.
   void dump(FILE *fp) const;

   // Writes the compiled-file form at the start of the stream.
   void serialize(ByteStream &stream) const;

   // Reads a compiled file; null with the reason in errorText (cut to size)
   // when the bytes are not a valid compiled program. The caller owns the
   // result.
   static OVSL_Program *load(ConstByteStream &stream, wchar_t *errorText, size_t size);
};

// One listing line of an instruction at the given address, as dump writes it.
void OVSLDumpInstruction(FILE *fp, uint32_t addr, const OVSL_Instruction &instruction);
