// OVSL_VM: the virtual machine that runs one compiled program at a time.
//
// A VM is created for an environment, loaded with a program (its own copy of
// the code, extended by the modules the program imports), then run any number
// of times: each run starts from the globals the VM had before it, and ends
// with a result or an error (code, line, module, text). Instructions that
// name a variable or a function rewrite themselves on first execution into a
// direct reference; the scopes undo that before their variables go away.
//
// Ownership: the VM owns its environment (a default one when given none), its
// security context, its local storage (a given storage stays the caller's),
// its copy of the code with the names and constants it points to, every value
// and object it created, and the result of the last run.
//
// Thread-safety: a VM is used by one thread at a time. stopAll() may be called
// from any thread: it touches only the stop flags (and the stop condition)
// of the registered VMs. Runs nested on one thread are limited to
// OVSL_MAX_NESTED_VMS.
#pragma once

#include "ovsl-environment.h"
#include "ovsl-errors.h"
#include "ovsl-instruction.h"
#include "ovsl-object.h"
#include "ovsl-pool.h"
#include "ovsl-program.h"
#include "ovsl-stack.h"
#include "ovsl-storage.h"
#include "ovsl-value-manager.h"
#include "ovsl-variable.h"
#include <ovmutex.h>
#include <atomic>
#include <cstdio>

typedef struct json_t json_t;

// Limits of one VM and of one thread.
#define OVSL_MAX_CALL_DEPTH 32768
#define OVSL_MAX_ARGV_COUNTERS 1024
#define OVSL_MAX_NESTED_VMS 32
#define OVSL_MAX_ERROR_TEXT 1023

// Marks the frame key of an instruction that a loop runs again and again.
#define OVSL_FRAME_KEY_IN_LOOP 0x80000000u

// The call facts of an address: the number of BIND instructions in a row
// that start there (at most OVSL_HELD_ARGUMENTS + 1), a mark on an ARGV
// and the CALL that closes its counter where nothing in between can count
// arguments: the call's argument count is its own then, and a mark on a
// CALL whose result the fused step after it takes from the data stack.
#define OVSL_CALL_LEADING_BINDS 0x3F
#define OVSL_CALL_RESULT_TAKEN 0x40
#define OVSL_CALL_PLAIN_ARGUMENTS 0x80

// What the server lets a script do, and where it writes audit records. The
// base allows everything and records nothing.
class OVSL_SecurityContext
{
 public:
   virtual ~OVSL_SecurityContext() = default;
   virtual bool validateAccess(int32_t subsystem, uint64_t access, const void *object);
   virtual uint32_t getUserId();
   virtual void writeAuditLog(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue, const wchar_t *newValue,
                              char valueType, const wchar_t *text);
};

// A module linked into the VM: its code occupies [codeStart, codeStart +
// codeLength) of the VM's code; native modules contribute no code.
struct OVSL_Module
{
   wchar_t name[260];
   uint32_t codeStart;
   uint32_t codeLength;
   int32_t functionStart;
   int32_t functionCount;
};

// A call in progress: where to continue, and the caller's scopes (locals
// null for an expression block, which runs with the caller's locals).
struct OVSL_CallFrame
{
   uint32_t returnAddress;
   OVSL_VariableSystem *locals;
   OVSL_VariableSystem *expressionVariables;
};

// A global as a run found it: the cell goes back to the variable where the
// run left another value there (a container's is a copy of its own).
struct OVSL_HeldGlobal
{
   OVSL_Variable *variable;
   OVSL_Value *cell;
};

struct OVSL_TryFrame
{
   int32_t catchAddress;
   int32_t dataStackDepth;
   int32_t callDepth;
   int32_t argvDepth; // argument counters open at the try
};

// The standard text of an error code; "Unknown error code" outside 1 to OVSL_ERR_LAST.
const wchar_t *OVSLGetErrorMessage(int code);

// Cells of the small integer literals of a VM's code: every push of one
// shares its cell, since whatever changes a value copies a shared one first.
// Made on first use, in blocks of neighbouring numbers, so that a VM made
// for one short run clears and releases only the few blocks its code uses;
// the cells keep one reference each until the VM goes.
class OVSL_LiteralCells
{
   static constexpr int32_t LOWEST = -128;
   static constexpr int32_t HIGHEST = 1023;
   static constexpr uint32_t BLOCK_SIZE = 32;
   static constexpr uint32_t BLOCK_COUNT = (HIGHEST - LOWEST + 1) / BLOCK_SIZE;
   static_assert((HIGHEST - LOWEST + 1) % BLOCK_SIZE == 0, "the range fills its blocks");

   OVSL_ValueManager *m_manager;
   OVSL_Value **m_blocks[BLOCK_COUNT] = {};

 public:
   explicit OVSL_LiteralCells(OVSL_ValueManager *manager) : m_manager(manager) {}
   OVSL_LiteralCells(const OVSL_LiteralCells &) = delete;
   OVSL_LiteralCells &operator=(const OVSL_LiteralCells &) = delete;
   ~OVSL_LiteralCells();

   // The shared cell with one more reference, or a new value outside the range.
   // Out of line: inlined into the instruction loop, the lookup cost its
   // fused steps registers (0.3 % more instructions in arith and fib).
   [[gnu::noinline]] OVSL_Value *get(int32_t value)
   {
      if (value < LOWEST || value > HIGHEST)
         return m_manager->createValue(value);
      uint32_t offset = static_cast<uint32_t>(value - LOWEST);
      OVSL_Value **block = m_blocks[offset / BLOCK_SIZE];
      OVSL_Value *cell = (block != nullptr) ? block[offset % BLOCK_SIZE] : nullptr;
      if (cell == nullptr)
         cell = makeCell(value);
      cell->incRefCount();
      return cell;
   }

 private:
   OVSL_Value *makeCell(int32_t value);
};

// The last regular expression a VM compiled, kept for the next match with
// the same pattern (a filter matches the same pattern on every call).
class OVSL_RegexCache
{
   wchar_t *m_pattern;
   size_t m_length;
   bool m_ignoreCase;
   void *m_code;

 public:
   OVSL_RegexCache() : m_pattern(nullptr), m_length(0), m_ignoreCase(false), m_code(nullptr) {}
   OVSL_RegexCache(const OVSL_RegexCache &) = delete;
   OVSL_RegexCache &operator=(const OVSL_RegexCache &) = delete;
   ~OVSL_RegexCache() { clear(); }

   // The compiled pattern, or null when it is not the cached one.
   void *find(const wchar_t *pattern, size_t length, bool ignoreCase) const
   {
      return (m_code != nullptr && m_length == length && m_ignoreCase == ignoreCase && !wmemcmp(m_pattern, pattern, length)) ? m_code : nullptr;
   }
   // Takes the compiled pattern over, releasing the previous one.
   void store(const wchar_t *pattern, size_t length, bool ignoreCase, void *code);
   void clear();
};

// The short path of the operators (vm-short-operators.h).
enum class ShortResult;
union ShortNumber;
struct ShortValue;

// Fused steps of the loaded code (vm/fused-code.h).
class OVSL_FusedCode;
struct OVSL_FusedElement;
struct OVSL_ArraySlot;

class OVSL_VM : public OVSL_ValueManager
{
   friend class OVSL_Object;
   friend class OVSL_VariableSystem;

   // --- configuration and linking ---
   OVSL_Environment *m_env;
   StringMap m_metadata;
   StructArray<OVSL_Instruction> m_instructions;
   StructArray<OVSL_Function> m_functions;
   StructArray<OVSL_ExtFunction> m_externalFunctions; // imported from native modules and by function imports
   StructArray<OVSL_Module> m_modules;
   // The frame key of every instruction that names a variable by its by-name
   // opcode, 0 for the others; built for the whole code before a run. Keys
   // of instructions inside a loop carry OVSL_FRAME_KEY_IN_LOOP.
   uint32_t *m_frameKeys;
   int32_t m_frameKeyCount; // instructions m_frameKeys covers, -1 after a load
   // Per address, what linking found out for calls (OVSL_CALL_...); built
   // with the frame keys.
   uint8_t *m_callFacts;
   OVSL_FusedCode *m_fusedCode; // built for the whole code before a run, with the frame keys
   // Where a run without an entry point starts: "main", else "$main"
   // (UINT32_MAX: neither); found with the frame keys, as functions come
   // only with code.
   uint32_t m_defaultEntry;

   // --- scopes ---
   OVSL_VariableSystem *m_constants; // null when there are none
   OVSL_VariableSystem *m_globals;
   OVSL_VariableSystem *m_locals;
   OVSL_VariableSystem *m_expressionVariables;
   OVSL_VariableSystem *m_contextVariables;
   OVSL_Value *m_contextObject;
   // The name the context object's class is being asked for, with its hash
   // as the scopes index it; null outside that question.
   const OVSL_Identifier *m_askedAttributeName;
   uint32_t m_askedAttributeHash;
   OVSL_VariableSystem **m_expressionVariablesOut;
   OVSL_VariableSystem *m_freeScopes; // recycled local scopes (linked through a private field)
   // Names that scopes other than locals gained, and the swaps of such
   // scopes, counted from 1: see OVSL_Variable::m_aloneSince.
   uint64_t m_outerNames = 1;
   // The globals the running run found, with their cells (see holdGlobals).
   StructArray<OVSL_HeldGlobal> m_heldGlobals;
   // The globals from before the run, named, once something removed a
   // global during it; null otherwise.
   OVSL_VariableSystem *m_detachedGlobals;
   OVSL_Value *m_spareArguments; // the "$ARGS" of a run without arguments, kept untouched for the next one

   // --- services ---
   OVSL_Storage *m_storage;
   OVSL_LocalStorage *m_localStorage;
   OVSL_SecurityContext *m_securityContext;
   void *m_userData;
   FILE *m_traceStream;

   // --- execution state ---
   OVSL_Stack<OVSL_Value *> m_dataStack;
   OVSL_Stack<OVSL_CallFrame> m_controlStack;
   OVSL_Stack<OVSL_TryFrame> m_tryFrames;
   int32_t m_callDepth; // the frames on the control stack, which holds nothing else
   // The depth below which a call's frame fits the control stack as it
   // stands, at most OVSL_MAX_CALL_DEPTH: the calls inline in the
   // instruction loop test it alone and push without growing the stack.
   int32_t m_callRoom;
   int32_t m_argvCounters[OVSL_MAX_ARGV_COUNTERS];
   int32_t m_argvDepth;
   int32_t m_bindCounter;
   int32_t m_cp;
   std::atomic<bool> m_stopFlag;
   // Set by stop() before the flag: the flag then holds for the next run
   // even when it was set before that run began.
   std::atomic<bool> m_stopOwnRun;
   Condition m_stopCondition;

   // --- outcome ---
   OVSL_Value *m_result;
   int32_t m_errorCode;
   int32_t m_errorLine;
   int32_t m_errorModule; // index into m_modules, -1 for none
   wchar_t *m_errorText;
   wchar_t *m_assertMessage;

   // --- pools ---
   OVSL_LiteralCells m_literals{this};
   // The number a function returns to a step that takes it from the data
   // stack at once (returnsIntoTakingStep): the machine's own reference
   // keeps the cell out of the pool, the stack's is dropped by that step.
   OVSL_Value m_heldReturn;
   OVSL_RegexCache m_regexCache;
   OVSL_Pool<OVSL_Object> m_objects;
   OVSL_Pool<OVSL_ObjectDataHandle> m_objectHandles;
   OVSL_Pool<OVSL_Variable> m_variables;

   // Loading and linking.
   void copyCode(const StructArray<OVSL_Instruction> &code);
   void releaseCode();
   bool linkFunctionImports(const OVSL_Program *program);
   bool loadModuleImports(const OVSL_Program *program);
   // Both take the code's jump targets (OVSLFindJumpTargets), found once per link.
   void assignFrameKeys(const std::vector<bool> &targets);
   void findCallFacts(const std::vector<bool> &targets);
   void linkFusedSteps(const std::vector<bool> &targets);

   // Running.
   void runLoop();
   void holdGlobals();
   void restoreHeldGlobals();
   OVSL_VariableSystem *globalsFromHeld();
   void bindArguments(int argc, OVSL_Value **argv);
   OVSL_Value *createArgumentArray(int argc);
   void keepUntouchedArguments();
   uint32_t findDefaultEntry() const;
   bool enterEntryPoint(const char *entryPoint);
   void finishRun();
   void prepareRun();
   void executeRun(const char *entryPoint);
   // constantCount: the constants before the run, -1 for none.
   void cleanupRun(OVSL_VariableSystem **globalsOut, int constantCount);
   void cleanupGlobals(OVSL_VariableSystem **globalsOut);
   // All that a run leaves behind but the globals.
   void releaseRunScopes(int constantCount);
   void describeMissingError(bool success);
   bool globalsAsHeld() const;
   // Builds the text of the recorded error; leaves it empty when even that
   // finds no memory.
   void describeError(int code, const wchar_t *text);
   void setErrorGlobals();
   // Lookup after constants, locals and with-variables: the context
   // object's attributes, then the globals.
   OVSL_Variable *findOuterVariable(const OVSL_Identifier &name, uint32_t hash, OVSL_VariableSystem **scope);

   // The instruction step (inside runLoop) and what it calls.
   bool unwind();
   void pushCallFrame(const OVSL_CallFrame &frame);
   void callFunction(uint32_t address, int argc);
   [[gnu::noinline]] void giveCallerReferencesBack();
   uint32_t bindHeldArguments(uint32_t address);
   // The parameter bound at the address goes to its frame slot, unless a
   // constant of its name hides it. Inline: every call binds its parameters.
   void rememberParameter(uint32_t address, OVSL_Variable *parameter)
   {
      if (m_constants == nullptr || !isHiddenByConstant(parameter))
         m_locals->rememberFrameVariable(m_frameKeys[address] & ~OVSL_FRAME_KEY_IN_LOOP, parameter);
   }
   [[gnu::noinline]] bool isHiddenByConstant(const OVSL_Variable *variable);
   // The first count records of the locals, bound at the address on, go
   // to their frame slots, which the scope keeps past its park where keep
   // says so and no constant can hide a parameter.
   [[gnu::noinline]] void rememberParameters(uint32_t address, int count, bool keep);
   void createArgumentVariables(int argc);
   int32_t enterHeldCall(uint32_t address, int argc, int32_t returnAddress);
   int32_t enterIntegerCall(uint32_t address, int64_t argument, int32_t returnAddress);
   bool callExternalFunction(const OVSL_ExtFunction *function, int argc);
   bool callMethod(const OVSL_Identifier &name, int argc, bool safe);
   uint32_t callSelector(const OVSL_Identifier &name, int count);
   OVSL_Value *matchRegexp(OVSL_Value *subject, OVSL_Value *pattern, bool ignoreCase);
   void doBinaryOperation(int opcode);
   void doUnaryOperation(int opcode);
   void returnFromCall();
   // Inline like the two below: every call of a script function runs them.
   int argumentCount(const OVSL_Instruction &instruction)
   {
      if (instruction.m_stackItems == 0)
         return 0;
      int count = instruction.m_stackItems;
      if (m_argvDepth >= 0)
         count += m_argvCounters[m_argvDepth--];
      return (count > 0) ? count : 0;
   }

   // Helpers of the instruction step. A helper that fails raises the error
   // itself and returns false (or null); the step then leaves the position
   // at -1.
   bool hasValues(int count);
   OVSL_Value *popValue();
   OVSL_Value *makePrivate(OVSL_Value **slot);
   bool enterBlock(uint32_t address);
   void leaveCall(const OVSL_CallFrame &frame);
   [[gnu::noinline]] void dropExpressionVariables();
   void endProgram() { m_cp = m_instructions.size(); }
   void rewriteToReference(OVSL_Instruction *instruction, OVSL_VariableSystem *scope, OVSL_Variable *variable, int16_t opcode);
   // A push by name whose name the environment did not know is marked in its
   // otherwise unused stack-items field: the instruction returns to its
   // by-name form before every call, and the environment's constants do not
   // change while a VM runs with it.
   static constexpr int16_t NOT_AN_ENVIRONMENT_CONSTANT = 1;
   // The local the instruction's name found earlier in this activation, or null.
   OVSL_Variable *frameVariable(const OVSL_Instruction *instruction)
   {
      return m_locals->frameVariable(instruction->m_frameKey);
   }
   // The local that the by-name instruction at the address, outside loops,
   // found earlier in this activation, or null.
   OVSL_Variable *frameLocal(int32_t address)
   {
      uint32_t key = m_frameKeys[address];
      return ((key & OVSL_FRAME_KEY_IN_LOOP) == 0) ? m_locals->frameVariable(key) : nullptr;
   }
   OVSL_Variable *findAssignable(OVSL_Instruction *instruction, OVSL_VariableSystem **scope);
   // Out of line: inlined, the rare paths would make every caller save
   // registers on its way in.
   [[gnu::noinline]] OVSL_Variable *findAssignableByName(OVSL_Instruction *instruction, OVSL_VariableSystem **scope);
   bool pushVariable(OVSL_Instruction *instruction);
   bool pushNamedConstant(OVSL_Instruction *instruction);
   OVSL_Value *findNamedConstant(const OVSL_Identifier &name);
   bool setVariable(OVSL_Instruction *instruction);
   // Inline: every assignment to a variable ends here.
   bool assignVariable(OVSL_Variable *variable, int16_t popFlag)
   {
      if (m_dataStack.isEmpty())
      {
         error(OVSL_ERR_DATA_STACK_UNDERFLOW);
         return false;
      }
      OVSL_Value *value = (popFlag != 0) ? m_dataStack.pop() : m_dataStack.peek();
      if (value == variable->getValue())
      {
         if (popFlag != 0)
            value->decRefCount();
         return true;
      }
      if (popFlag == 0)
         value->incRefCount();
      variable->setValue(value);
      return true;
   }
   bool stepVariable(OVSL_Instruction *instruction);
   // The reference form of a step by name (INC, DEC, INCP, DECP).
   static int16_t referenceStepForm(int opcode)
   {
      switch (opcode)
      {
      case OPCODE_INC:
         return OPCODE_INC_VARREF;
      case OPCODE_DEC:
         return OPCODE_DEC_VARREF;
      case OPCODE_INCP:
         return OPCODE_INCP_VARREF;
      default:
         return OPCODE_DECP_VARREF;
      }
   }
   bool isDroppedAtOnce(const OVSL_Instruction *instruction) const;
   bool stepVariableValue(OVSL_Variable *variable, int opcode);
   bool stepVariableInPlace(OVSL_Variable *variable, bool increment);
   // What the fused steps (fused-code.h) use, in and out of the loop.
   // With the instruction and its frame key given, as a fused step's element keeps them.
   const OVSL_Variable *pushedVariable(const OVSL_Instruction &push, uint32_t frameKey);
   const OVSL_Variable *pushedVariable(const OVSL_Instruction *code, int32_t address);
   OVSL_Variable *changedVariable(const OVSL_Instruction &instruction, uint32_t frameKey, int referenceForm, int namedForm);
   OVSL_Variable *assignedVariable(const OVSL_Instruction &instruction, uint32_t frameKey);
   OVSL_Variable *assignedVariable(const OVSL_Instruction *code, int32_t address);
   [[gnu::cold]] OVSL_Variable *createAssignedLocal(int32_t address);
   ShortValue pushedValue(const OVSL_Instruction &push, uint32_t frameKey);
   ShortValue elementValue(const OVSL_Instruction *code, const OVSL_FusedElement *element);
   const OVSL_ArraySlot *computedSlot(const OVSL_Instruction *code, int32_t address, const ShortValue &index);
   ShortValue computedElementValue(const OVSL_Instruction *code, int32_t address, const ShortValue &index);
   bool pushedIndex(const OVSL_Instruction &key, uint32_t frameKey, int32_t *index);
   bool pushedIndex(const OVSL_Instruction *code, int32_t address, int32_t *index);
   bool storeElementValue(const OVSL_Instruction *code, int32_t address, const ShortValue &value);
   bool storeElementNumber(const OVSL_Instruction *code, int32_t address, uint8_t type, uint64_t bits);
   bool copiedNumber(const OVSL_Instruction *code, int32_t address, bool fromElement, uint8_t *type, uint64_t *bits);
   bool copyToVariable(const OVSL_Instruction *code, int32_t address);
   bool assignNumber(const OVSL_Instruction *code, int32_t address, uint8_t type, uint64_t bits);
   bool copyComputedToVariable(const OVSL_Instruction *code, int32_t address, const ShortValue &index, int32_t assignment);
   bool copyToElement(const OVSL_Instruction *code, int32_t address, bool fromElement);
   bool storeArrayNumber(const OVSL_Instruction *code, int32_t address, int32_t index, uint8_t type, uint64_t bits);
   bool copyToComputedElement(const OVSL_Instruction *code, int32_t address, const ShortValue &key, int32_t source, bool fromElement);
   void assignResult(OVSL_Variable *variable, const ShortValue &result);
   void dropTaken(int count);
   void pushInPlaceOfTaken(int count, const ShortValue &result);
   bool returnsIntoTakingStep();
   OVSL_Value *heldReturnCell(const ShortValue &result);
   void replaceHeldReturnCell();
   bool concatAssign(OVSL_Instruction *instruction);
   bool concatAssignValue(OVSL_Variable *variable, int16_t popFlag);
   bool bindArgument(const OVSL_Instruction *instruction);
   OVSL_Value *argumentVariableValue(int number);
   [[gnu::noinline]] OVSL_Variable *bindByName(const OVSL_Identifier &name, OVSL_Value *value);
   bool declareLocal(const OVSL_Identifier &name, bool initialised);
   bool declareGlobal(const OVSL_Identifier &name, bool initialised);
   bool declareArray(const OVSL_Identifier &name, bool global);
   bool nextElement();
   int advanceIterator();
   int advanceLoop();
   int takeSlot(const OVSL_Iterator *iterator, OVSL_Variable *variable, const OVSL_ArraySlot *slot);
   int takeElement(OVSL_Variable *variable, OVSL_Value *element);
   bool pushExpressionVariable(OVSL_Instruction *instruction);
   bool setExpressionVariable(const OVSL_Identifier &name, int16_t popFlag);
   bool updateExpressionVariable(OVSL_Instruction *instruction);
   void clearExpressionVariables();
   bool castValue(int type);
   bool caseTest(OVSL_Value *constant, int opcode);
   bool caseTestNamed(const OVSL_Identifier &name, int opcode);
   bool abortExecution();
   bool pushProperty(const OVSL_Identifier &name);
   bool buildString(int count);
   bool spreadArray();
   bool tooManyArgumentCounters();
   bool callByName(OVSL_Instruction *instruction);
   bool callIndirect(int argc);
   bool callScriptFunction(uint32_t address, int argc)
   {
      callFunction(address, argc);
      return m_cp != -1;
   }
   void dropArguments(int argc);
   bool matchOperation(bool ignoreCase);
   void setGroupVariable(int group, OVSL_Value *value);
   bool getAttribute(const OVSL_Identifier &name, bool safe);
   bool setAttribute(const OVSL_Identifier &name);
   bool getElement(bool peek);
   bool setElement(int16_t keepFlag);
   bool replaceElementOnStack();
   bool stepElement(int opcode);
   bool appendElement();
   bool appendAll();
   bool setHashMapEntry();
   bool getSlice();
   bool storageRead(int16_t keepKey);
   bool storageWrite();
   bool storageStep(int opcode);
   // Error code of an element key for the container, 0 when it fits.
   int checkElementKey(const OVSL_Value *container, const OVSL_Value *key);
   // What strings, booleans and numbers answer as receivers.
   int callStringMethod(OVSL_Value *receiver, const OVSL_Identifier &name, int argc, OVSL_Value **argv, OVSL_Value **result);
   OVSL_Value *getStringAttribute(OVSL_Value *value, const OVSL_Identifier &name);

 public:
   // Takes the environment over (a default one when null); a given storage
   // stays the caller's (null: a VM-private local storage).
   explicit OVSL_VM(OVSL_Environment *env = nullptr, OVSL_Storage *storage = nullptr);
   OVSL_VM(const OVSL_VM &) = delete;
   OVSL_VM &operator=(const OVSL_VM &) = delete;
   ~OVSL_VM() override;

   // Replaces code, functions, constants and modules with the program's and
   // links its imports. False with the error kept (16 or 11): the VM must not
   // be run then. The program stays the caller's.
   bool load(const OVSL_Program *program);

   // One run from the entry point (UTF-8; null: "main", else "$main"). The
   // VM takes over the argument references. globalsOut and
   // expressionVariablesOut, when given, receive scopes the caller deletes
   // (before the VM); constants are merged without overwriting for this run
   // only. True on success: getResult() holds the result. Afterwards the
   // globals are those from before the run, on the same cells (a
   // container on a copy), whatever the run did to them.
   bool run(int argc, OVSL_Value **argv, OVSL_VariableSystem **globalsOut = nullptr,
            OVSL_VariableSystem **expressionVariablesOut = nullptr, OVSL_VariableSystem *constants = nullptr,
            const char *entryPoint = nullptr);
   bool run() { return run(0, nullptr); }

   // Runs without arguments from the default entry point for a long row of
   // inputs: each one as run(0, nullptr, globalsOut, expressionVariablesOut)
   // would be, the globals held from beginRepeatedRuns to endRepeatedRuns
   // instead of around every run. Between those two the host sets no
   // global and calls no run(); held cells have one reference more then.
   void beginRepeatedRuns();
   bool runRepeated(OVSL_VariableSystem **globalsOut, OVSL_VariableSystem **expressionVariablesOut);
   void endRepeatedRuns();

   OVSL_Value *getResult() const { return m_result; }
   int getErrorCode() const { return m_errorCode; }
   int getErrorLine() const { return m_errorLine; }
   // Empty text when there is no error.
   const wchar_t *getErrorText() const { return (m_errorText != nullptr) ? m_errorText : L""; }
   // Null when the error was not in a linked module.
   const wchar_t *getErrorModule() const;
   // {"lineNumber", "code", "message", "module" (only for module errors)}; caller owns it.
   json_t *getErrorJson() const;

   // Records an error and stops execution. line -1: the current
   // instruction's line; a non-empty text is the whole error text.
   void error(int code, int line = -1, const wchar_t *text = nullptr);
   // The assertion message of the next code-3 error (copied; null clears it).
   void setAssertMessage(const wchar_t *message);

   OVSL_Environment *getEnvironment() const { return m_env; }
   const StringMap &getMetadata() const { return m_metadata; }
   const StructArray<OVSL_Instruction> &getCode() const { return m_instructions; }

   // Globals, constants and the context object (before run, or from native code).
   void setGlobalVariable(const OVSL_Identifier &name, OVSL_Value *value);
   // hash: OVSLHashIdentifier(name), worked out once for a name set often.
   void setGlobalVariable(const OVSL_Identifier &name, uint32_t hash, OVSL_Value *value);
   void removeGlobalVariable(const OVSL_Identifier &name);
   // Constants, locals and with-variables are looked at inline: nearly every
   // lookup of the instruction loop ends there.
   OVSL_Variable *findVariable(const OVSL_Identifier &name, OVSL_VariableSystem **scope = nullptr)
   {
      uint32_t hash = OVSLHashIdentifier(name);
      OVSL_Variable *variable;
      OVSL_VariableSystem *candidates[] = {m_constants, m_locals, m_expressionVariables};
      for (OVSL_VariableSystem *candidate : candidates)
      {
         if (candidate != nullptr && (variable = candidate->find(name, hash)) != nullptr)
         {
            if (scope != nullptr)
               *scope = candidate;
            return variable;
         }
      }
      return findOuterVariable(name, hash, scope);
   }
   OVSL_Variable *findOrCreateVariable(const OVSL_Identifier &name, OVSL_VariableSystem **scope = nullptr);
   OVSL_Variable *findOrCreateLocalVariable(const OVSL_Identifier &name);
   // Null when the name is a constant or already a global or local.
   OVSL_Variable *createVariable(const OVSL_Identifier &name);
   // Takes the value over in every case; false (value released) when the VM
   // or the environment already defines the name.
   bool addConstant(const OVSL_Identifier &name, OVSL_Value *value);
   bool isDefinedConstant(const OVSL_Identifier &name);
   // Takes over an object value; any other value clears the context object.
   void setContextObject(OVSL_Value *value);
   OVSL_Value *getContextObject() const { return m_contextObject; }
   // While the context object's class is asked for the attribute whose
   // name's text is name (that very buffer), the identifier and its hash
   // (OVSLHashIdentifier), which a class indexing names by the same
   // function need not work out again; else null.
   const OVSL_Identifier *askedAttributeName(const char *name, uint32_t *hash) const
   {
      if (m_askedAttributeName == nullptr || m_askedAttributeName->value != name)
         return nullptr;
      *hash = m_askedAttributeHash;
      return m_askedAttributeName;
   }

   OVSL_Storage *getStorage();
   // Not owned; null returns to the VM-private local storage.
   void setStorage(OVSL_Storage *storage);
   // Takes ownership; the previous context is deleted.
   void setSecurityContext(OVSL_SecurityContext *context);
   OVSL_SecurityContext *getSecurityContext() const { return m_securityContext; }
   // One pointer for the host's own functions; the host owns what it points at.
   void setUserData(void *data) { m_userData = data; }
   void *getUserData() const { return m_userData; }
   bool validateAccess(int32_t subsystem, uint64_t access, const void *object);
   void writeAuditLog(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *format, ...);
   void writeAuditLogWithValues(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue, const wchar_t *newValue,
                                char valueType, const wchar_t *format, ...);

   // Every instruction is listed here before it executes (null: no trace).
   // Set between runs: a traced run rewrites instructions as it goes.
   void setTraceStream(FILE *stream) { m_traceStream = stream; }
   void printf(const wchar_t *format, ...);
   void trace(int level, const wchar_t *text);
   // The code listing, then "Functions:" with one line per function.
   void dump(FILE *fp) const;

   // A new object of a class on native data, from the VM's pool.
   OVSL_Object *createObject(OVSL_Class *objectClass, const void *data, bool keep = false);
   // A new object value (reference count 1).
   OVSL_Value *createObjectValue(OVSL_Class *objectClass, const void *data, bool keep = false)
   {
      return createValue(createObject(objectClass, data, keep));
   }

   // Lets a blocking native function wait until the timeout or a stop
   // request; true when the VM was asked to stop.
   bool waitForStop(uint32_t timeout);
   // The flag's own load, always inline: the library's load is a function
   // that the instruction loop, as large as it is, calls in places. A
   // volatile read of the byte, as a relaxed load of a lock-free bool is on
   // every target: the loop reads it beside the VM's other members, where
   // the atomic builtin's pointer to it was kept on the stack.
   [[gnu::always_inline]] bool isStopRequested() const
   {
      static_assert(sizeof(m_stopFlag) == sizeof(bool) && std::atomic<bool>::is_always_lock_free,
                    "the stop flag is read as the bool it holds");
      return *reinterpret_cast<const volatile bool *>(&m_stopFlag);
   }
   // Asks this VM, from any thread, to stop before its next instruction
   // and wakes it from waitForStop; asked before a run begins, it stops
   // that run.
   void stop();
   // Asks every VM of the process to stop before its next instruction.
   static void stopAll();

   // Linking, called by the environment while a program is loaded.
   bool loadModule(const OVSL_Program *module, const OVSL_ModuleImport *import);
   bool loadExternalModule(const OVSL_ExtModule *module, const OVSL_ModuleImport *import);
   void relocateCode(uint32_t start, uint32_t length, uint32_t shift);

   // The code address of a script function, or UINT32_MAX.
   uint32_t getFunctionAddress(const OVSL_Identifier &name) const;
   // An imported native function of that name, else the environment's, else null.
   const OVSL_ExtFunction *findExternalFunction(const OVSL_Identifier &name) const;

   // Local scopes of calls come from a free list, so a call costs no heap call.
   OVSL_VariableSystem *acquireLocalScope()
   {
      OVSL_VariableSystem *scope = m_freeScopes;
      if (scope == nullptr)
         return newLocalScope();
      m_freeScopes = scope->m_nextFree;
      scope->forgetBoundEntry();
      return scope;
   }
   OVSL_VariableSystem *newLocalScope();
   // Restores the scope's rewritten instructions, clears it and keeps it for reuse.
   [[gnu::always_inline]] void releaseLocalScope(OVSL_VariableSystem *scope)
   {
      scope->park();
      scope->m_nextFree = m_freeScopes;
      m_freeScopes = scope;
   }
   OVSL_Instruction *getCodeBuffer() { return m_instructions.getBuffer(); }
};

// Compiles a source and loads it into a new VM created with the environment
// (taken over in every case). Null on a compile or load failure, with the
// error in the diagnostic (the VM's error text for a load failure).
class OVSL_CompilationDiagnostic;
OVSL_VM *OVSLCompileAndCreateVM(const char *source, OVSL_Environment *env, OVSL_CompilationDiagnostic *diag);
OVSL_VM *OVSLCompileAndCreateVM(const wchar_t *source, OVSL_Environment *env, OVSL_CompilationDiagnostic *diag);
