// OVSL_ValueManager: the pools that values and identifiers of one virtual
// machine or one compiled program come from, and the single way cells go
// back to them.
//
// Values and identifiers handed out belong to this manager; a value must be
// released to the manager that made it. The manager is destroyed after all
// its values were released: it frees its blocks without running the
// destructors of cells still in use. Not thread-safe: a manager and
// everything in its pools belong to one thread at a time.
#pragma once

#include "ovsl-instruction.h"
#include "ovsl-pool.h"
#include "ovsl-value.h"

class OVSL_ValueManager
{
   OVSL_Pool<OVSL_Value> m_values;
   OVSL_Pool<OVSL_Identifier> m_identifiers;
   int64_t m_liveValues;

 public:
   // Cells per pool block.
   explicit OVSL_ValueManager(size_t valueBlockSize = 256, size_t identifierBlockSize = 64);
   OVSL_ValueManager(const OVSL_ValueManager &) = delete;
   OVSL_ValueManager &operator=(const OVSL_ValueManager &) = delete;
   virtual ~OVSL_ValueManager();

   // Bytes held by the pool blocks.
   virtual uint64_t getMemoryUsage() const;

   // A new value with reference count 1, built by the OVSL_Value constructor
   // that takes these arguments.
   template <typename... Args> OVSL_Value *createValue(Args &&...args)
   {
      OVSL_Value *value = m_values.create(std::forward<Args>(args)...);
      m_liveValues++;
      return value;
   }

   // Drops one reference; at zero the content is disposed and the cell
   // returns to the pool. A null pointer is ignored.
   void releaseValue(OVSL_Value *value)
   {
      if (value != nullptr && value->decRefCount() == 0)
         destroyValue(value);
   }

   // Disposes the value whatever its reference count.
   void destroyValue(OVSL_Value *value)
   {
      m_values.destroy(value);
      m_liveValues--;
   }

   int64_t getLiveValueCount() const { return m_liveValues; }

   // A new value from a JSON node (borrowed; null gives a null value):
   // objects become hash maps and arrays become arrays indexed from 0, with
   // their content read depth levels deep (empty at depth 0), integers become
   // int64.
   OVSL_Value *createValueFromJson(json_t *json, int depth);

   template <typename... Args> OVSL_Identifier *createIdentifier(Args &&...args)
   {
      return m_identifiers.create(std::forward<Args>(args)...);
   }
   void destroyIdentifier(OVSL_Identifier *identifier) { m_identifiers.destroy(identifier); }

   // Code held by this manager points into its own pools: an instruction
   // copied from any other code gets its own copy of a name or constant
   // operand, and gives it back when the code goes.
   void copyInstructionOperand(OVSL_Instruction *instruction, const OVSL_Instruction &source);
   void releaseInstructionOperand(const OVSL_Instruction &instruction);
};
