// Case tests, abort, VM properties and joined strings.
#include "ovsl-vm.h"
#include "ovsl-operators.h"
#include "ovsl-array.h"
#include <ovstrset.h>

// Carries out case comparisons, script aborts, property reads and string joins on the data stack.
// A case test against a named constant first looks the constant up and then runs through the same
// caseTest as a direct one, which leaves its result on top of the stack.
static OVSL_Operation CaseOperation(int opcode)
{
   switch (opcode)
   {
   case OPCODE_CASELT:
   case OPCODE_CASELT_CONSTREF:
      return OVSL_Operation::CASELT;
   case OPCODE_CASEGT:
   case OPCODE_CASEGT_CONSTREF:
      return OVSL_Operation::CASEGT;
   default:
      return OVSL_Operation::CASE;
   }
}

bool OVSL_VM::caseTest(OVSL_Value *constant, int opcode)
{
   if (!hasValues(1))
      return false;
   OVSL_Value *result = nullptr;
   // The tested value is only peeked at, so it stays below the result and a later case can test it
   // again.
   int rc = OVSLBinaryOperation(this, CaseOperation(opcode), m_dataStack.peek(), constant, &result);
   if (rc != OVSL_ERR_SUCCESS)
   {
      error(rc);
      return false;
   }
   m_dataStack.push(result);
   return true;
}

bool OVSL_VM::caseTestNamed(const OVSL_Identifier &name, int opcode)
{
   OVSL_Value *constant = findNamedConstant(name);
   if (constant == nullptr)
   {
      error(OVSL_ERR_NO_SUCH_CONSTANT);
      return false;
   }
   bool ok = caseTest(constant, opcode);
   // findNamedConstant gave a reference of our own, which has to be returned whether the test
   // worked or not.
   releaseValue(constant);
   return ok;
}

// Returns false on every path, since each one ends in an error. An integer becomes the error code
// itself, so 9 reports "Divide by zero"; a string becomes the text of OVSL_ERR_EXECUTION_ABORTED,
// and null leaves that code its standard text.
bool OVSL_VM::abortExecution()
{
   OVSL_Value *value = popValue();
   if (value == nullptr)
      return false;
   if (value->isInteger())
      error(value->getValueAsInt32());
   else if (value->isString())
      error(OVSL_ERR_EXECUTION_ABORTED, -1, value->getValueAsCString());
   else if (value->isNull())
      error(OVSL_ERR_EXECUTION_ABORTED);
   else
      error(OVSL_ERR_NOT_STRING);
   // Only now, because error() copies its text out of the value.
   releaseValue(value);
   return false;
}

bool OVSL_VM::pushProperty(const OVSL_Identifier &name)
{
   OVSL_Array *array = nullptr;
   if (name.equals(OVSL_Identifier("OVSL::Classes")))
   {
      array = new OVSL_Array(this);
      int count = OVSLGetClassCount();
      for (int i = 0; i < count; i++)
         array->append(createObjectValue(&g_ovslMetaClass, OVSLGetClass(i), true));
   }
   else if (name.equals(OVSL_Identifier("OVSL::Functions")))
   {
      array = new OVSL_Array(this);
      StringSet *functions = m_env->getAllFunctions();
      for (const wchar_t *function : *functions)
         array->append(createValue(function));
      delete functions;
      for (int i = 0; i < m_functions.size(); i++)
         array->append(createValue(m_functions.get(i)->m_name.value));
   }
   // An unknown property is no error: it reads as null.
   m_dataStack.push((array != nullptr) ? createValue(array) : createValue());
   return true;
}

bool OVSL_VM::buildString(int count)
{
   if (!hasValues(count))
      return false;
   StringBuffer text;
   // Popping yields the last part first, so the text is joined while the parts are still on the
   // stack, and they are popped and released afterwards.
   OVSL_Value **parts = m_dataStack.top(count);
   for (int i = 0; i < count; i++)
   {
      uint32_t length;
      const wchar_t *part = parts[i]->getValueAsString(&length);
      text.append(part, length);
   }
   for (int i = 0; i < count; i++)
      releaseValue(m_dataStack.pop());
   m_dataStack.push(createValue(text.cstr()));
   return true;
}
