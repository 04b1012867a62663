// One run of a loaded program: its scopes and arguments, the entry point,
// the hand-off between the instruction loop and try frames, and the
// clean-up that leaves the VM as it was before the run; and runs repeated
// for many inputs, which leave it so only at their end.
#include "vm-argument-names.h"
#include <ovsl-array.h>
#include "value-copy.h"
#include <ovsl-vm.h>
#include <new>

// Runs in progress on this thread: a native function may start another VM.
// The library is loaded with its programs, so its few bytes of thread data
// sit beside theirs and every run reaches them without a call.
[[gnu::tls_model("initial-exec")]] static thread_local int s_nestingDepth = 0;

static const OVSL_Identifier s_mainName("main");
static const OVSL_Identifier s_implicitMainName("$main");
static const OVSL_Identifier s_argsName("$ARGS");
static const uint32_t s_argsHash = OVSLHashIdentifier(s_argsName);
static const OVSL_Identifier s_errorCodeName("$errorcode");
static const OVSL_Identifier s_errorLineName("$errorline");
static const OVSL_Identifier s_errorModuleName("$errormodule");
static const OVSL_Identifier s_errorMessageName("$errormsg");
static const OVSL_Identifier s_errorTextName("$errortext");

// A run works on the globals in place: each one's cell is held through
// the run and goes back where the run left another value in the variable,
// and the globals the run made go. Whatever would change a held cell in
// place copies it first, as it does with any shared cell; a container is
// held as a copy of its own, since a change through the variable changes
// the container of every value on the same handle. A host running one
// script over and over costs no copies and no records then.
void OVSL_VM::holdGlobals()
{
   m_heldGlobals.clear();
   for (int i = 0; i < m_globals->m_count; i++)
   {
      OVSL_Variable *variable = m_globals->m_variables[i];
      OVSL_Value *cell = variable->getValue();
      if (cell->isArray() || cell->isHashMap())
      {
         cell = OVSLCopyValueInto(this, cell);
         cell->onVariableSet();
      }
      else
      {
         cell->incRefCount();
      }
      m_heldGlobals.add(OVSL_HeldGlobal{variable, cell});
   }
}

// The records the run made are parked: the next run makes the same names
// in the same order and takes them back.
void OVSL_VM::restoreHeldGlobals()
{
   int count = m_heldGlobals.size();
   for (const OVSL_HeldGlobal &held : m_heldGlobals)
   {
      // The variable holds the cell too where the run left it alone.
      if (held.variable->cellOrNull() == held.cell)
         held.cell->decRefCount();
      else
         held.variable->setValue(held.cell);
   }
   m_heldGlobals.clear();
   m_globals->parkFrom(count);
}

// A new scope of the held cells under the names of their variables, which
// must still be there.
OVSL_VariableSystem *OVSL_VM::globalsFromHeld()
{
   auto globals = new OVSL_VariableSystem(this, VS_TYPE_GLOBAL);
   for (const OVSL_HeldGlobal &held : m_heldGlobals)
      globals->newVariable(held.variable->getName(), held.variable->getHash(), held.cell);
   m_heldGlobals.clear();
   return globals;
}

// A global removed during a run takes its record along: the held cells
// get their names now.
void OVSL_VM::removeGlobalVariable(const OVSL_Identifier &name)
{
   if (!m_heldGlobals.isEmpty())
      m_detachedGlobals = globalsFromHeld();
   m_globals->remove(name);
}

// Locals "$1".."$n" hold the arguments themselves, the global "$ARGS"
// copies of them at indexes 1..n.
void OVSL_VM::bindArguments(int argc, OVSL_Value **argv)
{
   OVSL_Value *arguments = createArgumentArray(argc);
   OVSL_Array *array = arguments->getValueAsArray();
   for (int i = 1; i <= argc; i++)
   {
      OVSL_Value *argument = (argv != nullptr && argv[i - 1] != nullptr) ? argv[i - 1] : createValue();
      array->set(i, createValue(argument));
      OVSLArgumentName name(i);
      m_locals->create(name.name(), name.hash(), argument);
   }
   // The last run's record of the name comes right after the globals it
   // found, parked; a name parked is no live variable's.
   if (m_globals->createParked(s_argsName, arguments) == nullptr)
      setGlobalVariable(s_argsName, s_argsHash, arguments);
}

// A host running one script over and over without arguments would make
// and drop an empty array each time: the last run's is taken again where
// that run left it untouched.
OVSL_Value *OVSL_VM::createArgumentArray(int argc)
{
   if (argc == 0 && m_spareArguments != nullptr)
   {
      OVSL_Value *arguments = m_spareArguments;
      m_spareArguments = nullptr;
      return arguments;
   }
   return createValue(new OVSL_Array(this));
}

// Called before the run's globals let go of their values.
void OVSL_VM::keepUntouchedArguments()
{
   if (m_spareArguments != nullptr)
      return;
   OVSL_Variable *variable = m_globals->find(s_argsName, s_argsHash);
   OVSL_Value *arguments = (variable != nullptr) ? variable->cellOrNull() : nullptr;
   if (arguments == nullptr || !arguments->isUntouchedEmptyArray())
      return;
   arguments->incRefCount();
   m_spareArguments = arguments;
}

uint32_t OVSL_VM::findDefaultEntry() const
{
   uint32_t address = getFunctionAddress(s_mainName);
   return (address != UINT32_MAX) ? address : getFunctionAddress(s_implicitMainName);
}

bool OVSL_VM::enterEntryPoint(const char *entryPoint)
{
   uint32_t address = (entryPoint != nullptr) ? getFunctionAddress(OVSL_Identifier(entryPoint)) : m_defaultEntry;
   if (address == UINT32_MAX)
   {
      error(OVSL_ERR_NO_MAIN);
      return false;
   }
   m_cp = static_cast<int32_t>(address);
   return true;
}

// The loop stops at an end of the program, an error or a stop request; a
// caught error continues at its catch block.
void OVSL_VM::finishRun()
{
   // Only a stop request sets the condition, after the flag. The flag is
   // read before it is exchanged: an exchange is a locked write, on every run.
   // A stopAll from before the run is forgotten, a stop() of this VM is not:
   // its caller may have asked before the run began. The acquire pairs with
   // stop()'s release, so its own-run mark is seen with its flag.
   if (m_stopFlag.load(std::memory_order_acquire) && !m_stopOwnRun.load(std::memory_order_relaxed) &&
       m_stopFlag.exchange(false, std::memory_order_relaxed))
      m_stopCondition.reset();
   for (;;)
   {
      runLoop();
      if (m_stopFlag.load(std::memory_order_relaxed))
      {
         error(OVSL_ERR_EXECUTION_ABORTED);
         return;
      }
      if (m_cp != -1)
      {
         if (m_dataStack.isEmpty())
            error(OVSL_ERR_DATA_STACK_UNDERFLOW);
         else
            m_result = m_dataStack.pop();
         return;
      }
      if (!unwind())
         return;
      setErrorGlobals();
   }
}

void OVSL_VM::setErrorGlobals()
{
   const wchar_t *module = getErrorModule();
   setGlobalVariable(s_errorCodeName, createValue(static_cast<int32_t>(m_errorCode)));
   setGlobalVariable(s_errorLineName, createValue(static_cast<int32_t>(m_errorLine)));
   setGlobalVariable(s_errorModuleName, createValue((module != nullptr) ? module : L""));
   setGlobalVariable(s_errorMessageName, createValue(OVSLGetErrorMessage(m_errorCode)));
   setGlobalVariable(s_errorTextName, createValue(getErrorText()));
}

// What the last run left goes; the code is linked on the first run after a load.
void OVSL_VM::prepareRun()
{
   // Whatever the host did to the scopes in between counts as new names.
   m_outerNames++;
   m_cp = -1;
   releaseValue(m_result);
   m_result = nullptr;
   m_errorCode = 0;
   m_errorLine = 0;
   m_errorModule = -1;
   MemFreeAndNull(m_errorText);
   if (m_assertMessage != nullptr)
      setAssertMessage(nullptr);
   m_callDepth = 0;
   m_argvDepth = -1;
   if (m_frameKeyCount != m_instructions.size())
   {
      std::vector<bool> targets = OVSLFindJumpTargets(m_instructions, m_functions);
      linkFusedSteps(targets);
      assignFrameKeys(targets);
      m_defaultEntry = findDefaultEntry();
   }
}

void OVSL_VM::executeRun(const char *entryPoint)
{
   if (++s_nestingDepth > OVSL_MAX_NESTED_VMS)
   {
      error(OVSL_ERR_TOO_MANY_NESTED_VMS);
   }
   else
   {
      // Memory that runs out ends the script, not the host: what the run
      // held is released below as after any other error.
      try
      {
         m_env->configureVM(this);
         if (enterEntryPoint(entryPoint))
            finishRun();
      }
      catch (const std::bad_alloc &)
      {
         error(OVSL_ERR_INTERNAL);
      }
      // A stop of this VM is spent with the run it was made for.
      m_stopOwnRun.store(false, std::memory_order_relaxed);
   }
   s_nestingDepth--;
}

bool OVSL_VM::run(int argc, OVSL_Value **argv, OVSL_VariableSystem **globalsOut, OVSL_VariableSystem **expressionVariablesOut,
                  OVSL_VariableSystem *constants, const char *entryPoint)
{
   prepareRun();
   holdGlobals();
   // Constants cannot be assigned and their names are never taken twice:
   // what a run adds comes after those of before, and goes again at its end.
   int constantCount = (m_constants != nullptr) ? m_constants->size() : -1;
   if (constants != nullptr)
   {
      if (m_constants == nullptr)
         m_constants = new OVSL_VariableSystem(this, VS_TYPE_CONSTANT);
      m_constants->merge(constants, false);
   }

   m_locals = acquireLocalScope();
   bindArguments(argc, argv);
   m_bindCounter = 1;
   m_expressionVariablesOut = expressionVariablesOut;
   executeRun(entryPoint);

   bool success = (m_cp != -1);
   cleanupRun(globalsOut, constantCount);
   describeMissingError(success);
   return success;
}

// The heap may have had no room for the text while the run still held it.
void OVSL_VM::describeMissingError(bool success)
{
   if (!success && m_errorText == nullptr)
      describeError(m_errorCode, nullptr);
}

// The caller of a run that hands its globals over takes the run's scope;
// the VM goes on with the held cells.
void OVSL_VM::cleanupGlobals(OVSL_VariableSystem **globalsOut)
{
   if (globalsOut == nullptr)
   {
      keepUntouchedArguments();
      if (m_detachedGlobals == nullptr)
      {
         restoreHeldGlobals();
         return;
      }
   }
   OVSL_VariableSystem *restored = (m_detachedGlobals != nullptr) ? m_detachedGlobals : globalsFromHeld();
   m_detachedGlobals = nullptr;
   if (globalsOut != nullptr)
      *globalsOut = m_globals;
   else
      delete m_globals;
   m_globals = restored;
   m_outerNames++;
}

void OVSL_VM::cleanupRun(OVSL_VariableSystem **globalsOut, int constantCount)
{
   m_globals->restoreVariableReferences(m_instructions.getBuffer());
   cleanupGlobals(globalsOut);
   releaseRunScopes(constantCount);
}

void OVSL_VM::releaseRunScopes(int constantCount)
{
   OVSL_Instruction *code = m_instructions.getBuffer();
   if (constantCount < 0)
   {
      delete m_constants;
      m_constants = nullptr;
   }
   else
   {
      // Most runs neither rewrite a constant's instructions nor add one.
      if (m_constants->hasRestorePoints() || m_constants->hasSuspendedReferences())
         m_constants->restoreVariableReferences(code);
      if (constantCount < m_constants->size())
         m_constants->dropFrom(constantCount);
   }

   while (!m_dataStack.isEmpty())
      releaseValue(m_dataStack.pop());

   if (m_locals != nullptr)
      releaseLocalScope(m_locals);
   delete m_expressionVariables;
   while (!m_controlStack.isEmpty())
   {
      OVSL_CallFrame frame = m_controlStack.pop();
      if (frame.locals != nullptr)
         releaseLocalScope(frame.locals);
      delete frame.expressionVariables;
   }
   m_locals = nullptr;
   m_expressionVariables = nullptr;
   m_expressionVariablesOut = nullptr;
   m_tryFrames.clear();
   m_callDepth = 0;
   m_argvDepth = -1;
}

// Runs of one program one after another for a long row of inputs (an
// object query runs its script once for every object): the globals stay
// held and "$ARGS" bound from run to run, and a run that left them as it
// found them costs no restore.
void OVSL_VM::beginRepeatedRuns()
{
   holdGlobals();
   bindArguments(0, nullptr);
}

// The globals are as held and "$ARGS", bound last, is still the untouched
// empty array.
bool OVSL_VM::globalsAsHeld() const
{
   int heldCount = m_heldGlobals.size();
   if (m_detachedGlobals != nullptr || m_globals->m_count != heldCount + 1)
      return false;
   for (const OVSL_HeldGlobal &held : m_heldGlobals)
   {
      if (held.variable->cellOrNull() != held.cell)
         return false;
   }
   const OVSL_Value *arguments = m_globals->m_variables[heldCount]->cellOrNull();
   return arguments != nullptr && arguments->isUntouchedEmptyArray();
}

bool OVSL_VM::runRepeated(OVSL_VariableSystem **globalsOut, OVSL_VariableSystem **expressionVariablesOut)
{
   prepareRun();
   int constantCount = (m_constants != nullptr) ? m_constants->size() : -1;
   m_locals = acquireLocalScope();
   m_bindCounter = 1;
   m_expressionVariablesOut = expressionVariablesOut;
   executeRun(nullptr);

   bool success = (m_cp != -1);
   if (m_globals->hasRestorePoints() || m_globals->hasSuspendedReferences())
      m_globals->restoreVariableReferences(m_instructions.getBuffer());
   if (globalsOut != nullptr || !globalsAsHeld())
   {
      cleanupGlobals(globalsOut);
      beginRepeatedRuns();
   }
   releaseRunScopes(constantCount);
   describeMissingError(success);
   return success;
}

void OVSL_VM::endRepeatedRuns()
{
   cleanupGlobals(nullptr);
}
