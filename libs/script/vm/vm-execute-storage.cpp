// The "#name" instructions: reads, writes and steps of persistent values.
#include "ovsl-vm.h"

// Works on values that getStorage() keeps under string keys, with the operands taken from the data
// stack. A key of another type is refused with OVSL_ERR_NOT_STRING. A step is a read, a change and
// a write back, so the stored value changes only with that last write.
bool OVSL_VM::storageRead(int16_t keepKey)
{
   if (!hasValues(1))
      return false;
   OVSL_Value *key = m_dataStack.peek();
   if (!key->isString())
   {
      if (keepKey == 0)
         releaseValue(m_dataStack.pop());
      error(OVSL_ERR_NOT_STRING);
      return false;
   }
   OVSL_Value *value = getStorage()->read(key->getValueAsCString(), this);
   // The key goes only after the read has used its text. When it is kept, the value lands above
   // it.
   if (keepKey == 0)
      releaseValue(m_dataStack.pop());
   m_dataStack.push((value != nullptr) ? value : createValue());
   return true;
}

bool OVSL_VM::storageWrite()
{
   if (!hasValues(2))
      return false;
   OVSL_Value *value = m_dataStack.pop();
   OVSL_Value *key = m_dataStack.pop();
   bool valid = key->isString();
   if (valid)
   {
      getStorage()->write(key->getValueAsCString(), value);
      // The popped reference moves back to the stack, so the written value is also the result.
      m_dataStack.push(value);
   }
   else
   {
      releaseValue(value);
      error(OVSL_ERR_NOT_STRING);
   }
   releaseValue(key);
   return valid;
}

bool OVSL_VM::storageStep(int opcode)
{
   OVSL_Value *key = popValue();
   if (key == nullptr)
      return false;
   if (!key->isString())
   {
      releaseValue(key);
      error(OVSL_ERR_NOT_STRING);
      return false;
   }
   OVSL_Value *value = getStorage()->read(key->getValueAsCString(), this);
   // A key with nothing stored fails like a value that is not numeric; stepping does not start
   // from 0.
   if (value == nullptr || !value->isNumeric())
   {
      releaseValue(value);
      releaseValue(key);
      error(OVSL_ERR_BAD_ARITHMETIC_CONVERSION);
      return false;
   }
   bool prefix = (opcode == OPCODE_SINCP || opcode == OPCODE_SDECP);
   // The postfix result must be copied before the change: with 5 stored, OPCODE_SINC pushes 5 and
   // writes 6, while OPCODE_SINCP writes 6 and pushes it.
   if (!prefix)
      m_dataStack.push(createValue(static_cast<const OVSL_Value *>(value)));
   if (opcode == OPCODE_SINC || opcode == OPCODE_SINCP)
      value->increment();
   else
      value->decrement();
   getStorage()->write(key->getValueAsCString(), value);
   if (prefix)
      m_dataStack.push(value);
   else
      releaseValue(value);
   releaseValue(key);
   return true;
}
