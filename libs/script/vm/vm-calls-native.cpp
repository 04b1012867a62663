// Calls resolved by name, indirect calls, and calls of native functions,
// methods and selectors.
#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "ovsl-hashmap.h"

// Runs calls whose target is found by name, and calls that leave the script for native handlers. A
// named call looks among the external functions first, then the script functions, and rewrites its
// instruction to what it found; an indirect call takes the name from the stack and looks it up at
// each run. Native functions and methods read their arguments in place on the data stack and end
// in CompleteCall. There true means that the handler ended the program with -1, while callByName
// and callIndirect return false once m_cp is -1.
static const char CONSTRUCTOR_PREFIX[] = "__new@";
static constexpr size_t CONSTRUCTOR_PREFIX_LENGTH = sizeof(CONSTRUCTOR_PREFIX) - 1;
// With the 6 characters of the prefix and the terminator, the buffer in callByName comes to 128
// bytes.
static constexpr size_t MAX_CONSTRUCTOR_CLASS_NAME = 121;

static bool IsConstructorName(const char *name, size_t length)
{
   return length >= CONSTRUCTOR_PREFIX_LENGTH && memcmp(name, CONSTRUCTOR_PREFIX, CONSTRUCTOR_PREFIX_LENGTH) == 0;
}

// The rewritten forms never name anything again, so the name goes back to
// the pool.
bool OVSL_VM::callByName(OVSL_Instruction *instruction)
{
   OVSL_Identifier *name = instruction->m_operand.m_identifier;
   int argc = argumentCount(*instruction);

   const OVSL_ExtFunction *function = findExternalFunction(*name);
   // The constructor is the last resort: a script function with the plain name wins over it. "Foo"
   // is looked up as "__new@Foo", and a name that already has the prefix does not get it twice.
   if (function == nullptr && !IsConstructorName(name->value, name->length) && getFunctionAddress(*name) == UINT32_MAX)
   {
      char constructor[CONSTRUCTOR_PREFIX_LENGTH + MAX_CONSTRUCTOR_CLASS_NAME + 1];
      snprintf(constructor, sizeof(constructor), "%s%.*s", CONSTRUCTOR_PREFIX,
               static_cast<int>(std::min<size_t>(name->length, MAX_CONSTRUCTOR_CLASS_NAME)), name->value);
      function = findExternalFunction(OVSL_Identifier(constructor));
   }
   if (function != nullptr)
   {
      // The operand is overwritten before the name is destroyed, so the instruction never refers
      // to a name that is gone. From here on only the function pointer may be used.
      instruction->m_opCode = OPCODE_CALL_EXTERNAL;
      instruction->m_operand.m_function = const_cast<OVSL_ExtFunction *>(function);
      destroyIdentifier(name);
      // An m_cp of -1 must stay as it is: incremented, it would be 0, the position of the first
      // instruction.
      if (callExternalFunction(function, argc))
         endProgram();
      else if (m_cp != -1)
         m_cp++;
      return m_cp != -1;
   }

   uint32_t address = getFunctionAddress(*name);
   if (address != UINT32_MAX)
   {
      instruction->m_opCode = OPCODE_CALL;
      instruction->m_operand.m_addr = address;
      destroyIdentifier(name);
      return callScriptFunction(address, argc);
   }

   if (IsConstructorName(name->value, name->length))
   {
      error(OVSL_ERR_NO_OBJECT_CONSTRUCTOR);
      return false;
   }
   // An optional call of an unknown function gives null, but its arguments are on the stack
   // already and have to go first.
   if (instruction->m_secondOperand == OVSL_OPTIONAL_CALL)
   {
      dropArguments(argc);
      m_dataStack.push(createValue());
      // OPCODE_PUSH_NULL removes nothing from the stack, so only a call without stack items may
      // become one. The others keep their name and take this path again.
      if (instruction->m_stackItems == 0)
      {
         instruction->m_opCode = OPCODE_PUSH_NULL;
         instruction->m_operand.m_valueUInt64 = 0;
         destroyIdentifier(name);
      }
      m_cp++;
      return true;
   }
   error(OVSL_ERR_NO_FUNCTION);
   return false;
}

bool OVSL_VM::callIndirect(int argc)
{
   if (!hasValues(argc + 1))
      return false;
   // The name lies below its arguments. Moving them down turns name, a, b into a, b, b, and the
   // drop takes off the doubled top without releasing it, since b still has its place below.
   OVSL_Value **base = m_dataStack.top(argc + 1);
   OVSL_Value *nameValue = base[0];
   memmove(base, base + 1, static_cast<size_t>(argc) * sizeof(OVSL_Value *));
   m_dataStack.drop(1);
   if (!nameValue->isString())
   {
      releaseValue(nameValue);
      error(OVSL_ERR_NOT_STRING);
      return false;
   }
   OVSL_Identifier name(nameValue->getValueAsMBString());
   releaseValue(nameValue);

   // The instruction is not rewritten, because the next run may bring another name. A plain class
   // name does not lead to its constructor here.
   const OVSL_ExtFunction *function = findExternalFunction(name);
   if (function != nullptr)
   {
      if (callExternalFunction(function, argc))
         endProgram();
      else if (m_cp != -1)
         m_cp++;
      return m_cp != -1;
   }
   uint32_t address = getFunctionAddress(name);
   if (address != UINT32_MAX)
      return callScriptFunction(address, argc);
   error(OVSL_ERR_NO_FUNCTION);
   return false;
}

// Handler results: 0 replaces the arguments (and the receiver) by the
// result; -1 leaves everything and puts the result on top, as the program's
// result; anything else is an error, with the values left for the run's end
// or the try frame to release. Inline in both callers: every native and
// method call ends here.
[[gnu::always_inline]] static inline int CompleteCall(OVSL_VM *vm, OVSL_Stack<OVSL_Value *> *stack, int rc, int consumed, OVSL_Value *result)
{
   if (rc == OVSL_ERR_SUCCESS)
   {
      // The handler's argv points at these stack entries, so they can be released only after it
      // has returned.
      for (int i = 0; i < consumed; i++)
         vm->releaseValue(stack->pop());
   }
   else if (rc != -1)
   {
      vm->releaseValue(result);
      return rc;
   }
   // A handler that set no result yields null, so that both 0 and -1 leave a value on top.
   stack->push((result != nullptr) ? result : vm->createValue());
   return rc;
}

bool OVSL_VM::callExternalFunction(const OVSL_ExtFunction *function, int argc)
{
   // A function the environment lists without an implementation behind it
   // cannot be called.
   if (function->handler == nullptr)
   {
      error(OVSL_ERR_NO_FUNCTION);
      return false;
   }
   if (function->argc != OVSL_ANY_ARGUMENT_COUNT && function->argc != argc)
   {
      // The bare prefix with no class name after it counts as an ordinary function and gets the
      // general error.
      bool constructor =
          IsConstructorName(function->name.value, function->name.length) && function->name.length > CONSTRUCTOR_PREFIX_LENGTH;
      error(constructor ? OVSL_ERR_INVALID_CONSTRUCTOR_ARGUMENT_COUNT : OVSL_ERR_INVALID_ARGUMENT_COUNT);
      return false;
   }
   if (!hasValues(argc))
      return false;
   OVSL_Value *result = nullptr;
   int rc = function->handler(argc, m_dataStack.top(argc), &result, this);
   rc = CompleteCall(this, &m_dataStack, rc, argc, result);
   if (rc == -1)
      return true;
   if (rc != OVSL_ERR_SUCCESS)
      error(rc);
   return false;
}

bool OVSL_VM::callMethod(const OVSL_Identifier &name, int argc, bool safe)
{
   if (!hasValues(argc + 1))
      return false;
   // The receiver lies under its arguments: with two of them, pick(0) and pick(1) are the
   // arguments and pick(2) is the receiver.
   OVSL_Value *receiver = m_dataStack.pick(argc);
   OVSL_Value **argv = m_dataStack.top(argc);
   OVSL_Value *result = nullptr;
   int rc;
   switch (receiver->getDataType())
   {
   // The container is mostly the receiver's alone: the copy's test is
   // made here, without a call.
   case OVSL_VALUE_ARRAY:
      if (receiver->getValueAsArray()->isShared())
         receiver->copyOnWrite();
      // The array is fetched again here, since copyOnWrite may have given the receiver another one
      // than the test above saw.
      rc = receiver->getValueAsArray()->callMethod(name, argc, argv, &result);
      break;
   case OVSL_VALUE_HASHMAP:
      if (receiver->getValueAsHashMap()->isShared())
         receiver->copyOnWrite();
      rc = receiver->getValueAsHashMap()->callMethod(name, argc, argv, &result);
      break;
   case OVSL_VALUE_OBJECT:
   {
      OVSL_Object *object = receiver->getValueAsObject();
      if (object == nullptr)
      {
         error(OVSL_ERR_INTERNAL);
         return false;
      }
      rc = object->getClass()->callMethod(name, object, argc, argv, &result, this);
      break;
   }
   case OVSL_VALUE_NULL:
      if (!safe)
      {
         error(OVSL_ERR_NOT_OBJECT);
         return false;
      }
      // The result stays unset, so CompleteCall drops the receiver and the arguments and pushes
      // null.
      rc = OVSL_ERR_SUCCESS;
      break;
   // These raise the error even in a safe call; safe only excuses a null receiver.
   case OVSL_VALUE_ITERATOR:
   case OVSL_VALUE_GUID:
      error(OVSL_ERR_NOT_OBJECT);
      return false;
   default:
      rc = callStringMethod(receiver, name, argc, argv, &result);
      break;
   }
   // Only an object's method may end the program. A -1 from any other receiver becomes an error,
   // before CompleteCall would take it for a program result.
   if (rc == -1 && !receiver->isObject())
      rc = OVSL_ERR_INTERNAL;
   // The receiver is consumed along with the arguments, hence one more than argc.
   rc = CompleteCall(this, &m_dataStack, rc, argc + 1, result);
   if (rc == -1)
      return true;
   if (rc != OVSL_ERR_SUCCESS)
      error(rc);
   return false;
}

uint32_t OVSL_VM::callSelector(const OVSL_Identifier &name, int count)
{
   const OVSL_ExtSelector *selector = m_env->findSelector(name);
   if (selector == nullptr)
   {
      error(OVSL_ERR_NO_SELECTOR);
      return 0;
   }
   if (!hasValues(count * 2 + 1))
      return 0;

   // Entries lie on the stack as value, address pairs above the selection.
   OVSL_Value **entries = m_dataStack.top(count * 2);
   // For two entries the stack holds selection, v0, a0, v1, a1 from the bottom up: argv becomes
   // v0, v1, and the addresses are entries[1] and entries[3].
   OVSL_Value *selection = m_dataStack.pick(count * 2);
   OVSL_Value *values[64];
   OVSL_Value **argv = (count <= 64) ? values : MemAllocArrayNoInit<OVSL_Value *>(count);
   bool addressesValid = true;
   for (int i = 0; i < count; i++)
   {
      argv[i] = entries[i * 2];
      if (!entries[i * 2 + 1]->isInteger())
         addressesValid = false;
   }

   int32_t selected = -1;
   // One address that is not an integer is enough to keep the handler from running at all.
   int rc = addressesValid ? selector->handler(name, selection, count, argv, &selected, this) : OVSL_ERR_INTERNAL;
   // Execution goes on behind this instruction unless the handler picks an entry that exists; with
   // three entries that is 0 to 2.
   uint32_t next = static_cast<uint32_t>(m_cp + 1);
   // The address has to be read before the loop below releases the value that holds it.
   if (rc == OVSL_ERR_SUCCESS && selected >= 0 && selected < count)
      next = static_cast<uint32_t>(entries[selected * 2 + 1]->getValueAsInt32());

   if (argv != values)
      MemFree(argv);
   for (int i = 0; i < count * 2 + 1; i++)
      releaseValue(m_dataStack.pop());
   if (rc != OVSL_ERR_SUCCESS)
      error(rc);
   return next;
}
