// A scope: variables in creation order, found by hash. Small scopes are
// scanned (a handful of hash compares beats any table); larger ones get an
// open-addressing index kept at most half full.
#include "value-copy.h"
#include "vm-argument-names.h"
#include <ovsl-vm.h>

// Marks a free index slot. Zero would not do, since it is the position of the first variable.
static constexpr int32_t EMPTY_SLOT = -1;

// A new scope owns no arrays; the first variable and the first restore point allocate theirs.
OVSL_VariableSystem::OVSL_VariableSystem(OVSL_VM *vm, OVSL_VariableSystemType type)
    : m_vm(vm), m_type(type), m_variables(nullptr), m_count(0), m_capacity(0), m_index(nullptr), m_indexSize(0), m_restorePoints(nullptr),
      m_restorePointCount(0), m_restorePointCapacity(0), m_suspended(false), m_nextFree(nullptr), m_parkedCount(0), m_usedFrameSlots(0), m_parameterSlots(0),
      m_keptFrameSlots(0), m_heldCount(0), m_boundEntry(OVSL_NO_BOUND_ENTRY), m_boundCount(0)
{
   memset(m_frameKeys, 0xFF, sizeof(m_frameKeys));
}

// The copy takes over the type, the order and the stored hashes, and each value is copied into the
// new scope's VM. The delegated constructor has finished by then, so the destructor cleans up if a
// copy throws.
OVSL_VariableSystem::OVSL_VariableSystem(OVSL_VM *vm, const OVSL_VariableSystem *source) : OVSL_VariableSystem(vm, source->m_type)
{
   for (int i = 0; i < source->m_count; i++)
   {
      const OVSL_Variable *variable = source->m_variables[i];
      newVariable(variable->m_name, variable->m_hash, OVSLCopyValueInto(m_vm, variable->getValue()));
   }
}

OVSL_VariableSystem::~OVSL_VariableSystem()
{
   // Has to come first, because the records are reached through m_variables.
   clear();
   MemFree(m_variables);
   MemFree(m_index);
   MemFree(m_restorePoints);
}

// Refills the index from the positions in m_variables, or frees it once the scope is small enough
// to scan. It must run after any change that shifts or removes positions.
void OVSL_VariableSystem::rebuildIndex()
{
   if (m_count <= OVSL_SMALL_SCOPE_SIZE)
   {
      MemFreeAndNull(m_index);
      m_indexSize = 0;
      return;
   }
   // The size stays a power of two, so that a mask can replace the modulo, and at least twice the
   // count. For 20 indexed variables 32 is less than 40, so the table gets 64 slots.
   int size = 32;
   while (size < m_count * 2)
      size *= 2;
   if (size != m_indexSize)
   {
      MemFree(m_index);
      m_index = MemAllocArrayNoInit<int32_t>(size);
      m_indexSize = size;
   }
   for (int i = 0; i < size; i++)
      m_index[i] = EMPTY_SLOT;
   uint32_t mask = static_cast<uint32_t>(size - 1);
   for (int i = 0; i < m_count; i++)
   {
      uint32_t slot = m_variables[i]->m_hash & mask;
      while (m_index[slot] != EMPTY_SLOT)
         slot = (slot + 1) & mask;
      m_index[slot] = i;
   }
}

// Returns the position in creation order, or -1. A lookup can add variables: the first name
// starting with '$' turns the held arguments into real ones before the search.
int OVSL_VariableSystem::findPosition(const OVSL_Identifier &name, uint32_t hash)
{
   if (m_heldCount > 0 && name.value[0] == '$')
      createHeldArguments();
   if (m_index != nullptr)
      return findIndexedPosition(name, hash);
   for (int i = 0; i < m_count; i++)
   {
      const OVSL_Variable *variable = m_variables[i];
      if (variable->m_hash == hash && OVSLSameIdentifier(variable->m_name, name))
         return i;
   }
   return -1;
}

// The loop has no other limit than an empty slot, which exists because the index is at most half
// full. Probing wraps: with 32 slots, hash 63 starts at slot 31 and goes on at slot 0.
int OVSL_VariableSystem::findIndexedPosition(const OVSL_Identifier &name, uint32_t hash) const
{
   uint32_t mask = static_cast<uint32_t>(m_indexSize - 1);
   for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask)
   {
      int32_t position = m_index[slot];
      if (position == EMPTY_SLOT)
         return -1;
      const OVSL_Variable *variable = m_variables[position];
      if (variable->m_hash == hash && OVSLSameIdentifier(variable->m_name, name))
         return position;
   }
}

// Appends without looking for the name, so callers that must not create a duplicate search first.
// Parked records behind m_count are reused if the next one has the same name, which suits a scope
// refilled in the same order.
OVSL_Variable *OVSL_VariableSystem::newVariable(const OVSL_Identifier &name, uint32_t hash, OVSL_Value *value)
{
   if (m_type != VS_TYPE_LOCAL)
      noteOuterName();
   OVSL_Variable *variable = nullptr;
   if (m_parkedCount > m_count)
   {
      OVSL_Variable *parked = m_variables[m_count];
      if (parked->m_hash == hash && OVSLSameIdentifier(parked->m_name, name))
      {
         parked->reuse(value);
         variable = parked;
      }
      else
      {
         // One mismatch ends the reuse: all parked records go, since the new record is about to
         // overwrite the slot at m_count.
         destroyParked();
      }
   }
   if (variable == nullptr)
      variable = newRecord(name, hash, value);
   m_count++;
   if (m_count > OVSL_SMALL_SCOPE_SIZE)
   {
      // Also true when the scope first outgrows scanning, as m_indexSize is still 0 then. The
      // rebuild enters the new variable too, because m_count already includes it.
      if (m_count * 2 > m_indexSize)
      {
         rebuildIndex();
      }
      else
      {
         uint32_t mask = static_cast<uint32_t>(m_indexSize - 1);
         uint32_t slot = hash & mask;
         while (m_index[slot] != EMPTY_SLOT)
            slot = (slot + 1) & mask;
         m_index[slot] = m_count - 1;
      }
   }
   return variable;
}

// A record in the slot at m_count, growing the table when it is full.
OVSL_Variable *OVSL_VariableSystem::newRecord(const OVSL_Identifier &name, uint32_t hash, OVSL_Value *value)
{
   // The slot must hold no parked record by now, as its pointer would be lost. Growth moves only
   // the pointers, so the addresses of existing variables stay valid.
   if (m_count == m_capacity)
   {
      int capacity = (m_capacity > 0) ? m_capacity * 2 : OVSL_SMALL_SCOPE_SIZE;
      m_variables = MemReallocArray(m_variables, static_cast<size_t>(capacity));
      if (m_variables == nullptr)
         throw std::bad_alloc();
      m_capacity = capacity;
   }
   // This m_variables is the VM's store of records, not the scope's table. Variables in a constant
   // scope are marked constant at creation.
   OVSL_Variable *variable = m_vm->m_variables.create(m_vm, name, hash, value, m_type == VS_TYPE_CONSTANT);
   m_variables[m_count] = variable;
   return variable;
}

OVSL_Variable *OVSL_VariableSystem::create(const OVSL_Identifier &name, OVSL_Value *value)
{
   return newVariable(name, OVSLHashIdentifier(name), value);
}

OVSL_Variable *OVSL_VariableSystem::create(const OVSL_Identifier &name, uint32_t hash, OVSL_Value *value)
{
   return newVariable(name, hash, value);
}

OVSL_Variable *OVSL_VariableSystem::find(const OVSL_Identifier &name)
{
   return find(name, OVSLHashIdentifier(name));
}

// Rewritten instructions may point at any variable of the scope, so they
// get their names back before a variable goes away.
void OVSL_VariableSystem::remove(const OVSL_Identifier &name)
{
   int position = findPosition(name, OVSLHashIdentifier(name));
   if (position < 0)
      return;
   if (m_restorePointCount > 0)
      restoreVariableReferences(m_vm->getCodeBuffer());
   forgetBoundEntry();
   // Parked records lie directly behind the live ones, and the move below would leave a gap before
   // them.
   destroyParked();
   m_vm->m_variables.destroy(m_variables[position]);
   m_count--;
   memmove(&m_variables[position], &m_variables[position + 1], static_cast<size_t>(m_count - position) * sizeof(OVSL_Variable *));
   // The last slot still holds a pointer that was moved down. Lowering the parked count with
   // m_count keeps destroyParked from destroying that record twice.
   m_parkedCount = m_count;
   if (m_index != nullptr)
      rebuildIndex();
}

// Destroys the variables from the given position on, together with records parked earlier. Nothing
// happens, even to parked ones, if the scope has no more than count variables.
void OVSL_VariableSystem::dropFrom(int count)
{
   if (count >= m_count)
      return;
   parkFrom(count);
   destroyParked();
}

// Empties the scope but keeps its records for newVariable. The index and the restore points are
// not touched here; dropReferencesAndIndex deals with those.
void OVSL_VariableSystem::parkRecords()
{
   for (int i = 0; i < m_heldCount; i++)
   {
      // A null entry stands for the held integer, which has no cell to release.
      OVSL_Value *argument = m_heldArguments[i];
      if (argument != nullptr && argument->decRefCount() == 0)
         destroyValue(argument);
   }
   m_heldCount = 0;
   for (int i = 0; i < m_count; i++)
      m_variables[i]->park();
   if (m_parkedCount < m_count)
      m_parkedCount = m_count;
   m_count = 0;
}

void OVSL_VariableSystem::parkFrom(int count)
{
   if (count >= m_count)
      return;
   if (m_restorePointCount > 0)
      restoreVariableReferences(m_vm->getCodeBuffer());
   forgetBoundEntry();
   for (int i = count; i < m_count; i++)
      m_variables[i]->park();
   // Only raised: an earlier, longer use of the scope may have left more parked records than there
   // are variables now.
   if (m_parkedCount < m_count)
      m_parkedCount = m_count;
   m_count = count;
   if (m_index != nullptr)
      rebuildIndex();
}

void OVSL_VariableSystem::clear()
{
   park();
   forgetBoundEntry();
   destroyParked();
}

void OVSL_VariableSystem::dropReferencesAndIndex()
{
   if (m_restorePointCount > 0)
      restoreVariableReferences(m_vm->getCodeBuffer());
   if (m_index != nullptr)
   {
      MemFreeAndNull(m_index);
      m_indexSize = 0;
   }
}

// A name that lookups find before the locals may be new: no local is
// known to be alone under its name any more.
void OVSL_VariableSystem::noteOuterName()
{
   m_vm->m_outerNames++;
}

void OVSL_VariableSystem::destroyValue(OVSL_Value *value)
{
   m_vm->destroyValue(value);
}

// With m_count at 0, as in clear(), this covers every record; otherwise the live ones before
// m_count stay.
void OVSL_VariableSystem::destroyParked()
{
   for (int i = m_count; i < m_parkedCount; i++)
      m_vm->m_variables.destroy(m_variables[i]);
   m_parkedCount = m_count;
}

// New names are appended in the other scope's order. For a name that exists here the own value
// stays unless overwrite is set, and then the variable keeps its position.
void OVSL_VariableSystem::merge(const OVSL_VariableSystem *other, bool overwrite)
{
   for (int i = 0; i < other->m_count; i++)
   {
      const OVSL_Variable *source = other->m_variables[i];
      OVSL_Variable *target = find(source->m_name, source->m_hash);
      if (target == nullptr)
         newVariable(source->m_name, source->m_hash, OVSLCopyValueInto(m_vm, source->getValue()));
      else if (overwrite)
         target->setValue(OVSLCopyValueInto(m_vm, source->getValue()));
   }
}

void OVSL_VariableSystem::addAll(const OVSL_Constant *constants, int count)
{
   for (int i = 0; i < count; i++)
   {
      uint32_t hash = OVSLHashIdentifier(constants[i].name);
      // The first entry wins: a name already in the scope, or repeated in the list, is skipped
      // before its value is copied.
      if (findPosition(constants[i].name, hash) < 0)
         newVariable(constants[i].name, hash, OVSLCopyValueInto(m_vm, constants[i].value));
   }
}

void OVSL_VariableSystem::forEach(const std::function<void(const OVSL_Identifier &name, OVSL_Value *value)> &callback) const
{
   for (int i = 0; i < m_count; i++)
      callback(m_variables[i]->m_name, m_variables[i]->getValue());
}

void OVSL_VariableSystem::forEach(void (*callback)(const OVSL_Identifier &name, OVSL_Value *value, void *context), void *context) const
{
   for (int i = 0; i < m_count; i++)
      callback(m_variables[i]->m_name, m_variables[i]->getValue(), context);
}

void OVSL_VariableSystem::dump(FILE *fp) const
{
   for (int i = 0; i < m_count; i++)
      fprintf(fp, "   %-16s = \"%s\"\n", m_variables[i]->m_name.value, m_variables[i]->getValue()->getValueAsMBString());
}

// "$n" down to "$1", the order in which a call without held arguments
// creates them.
void OVSL_VariableSystem::createHeldArguments()
{
   int count = m_heldCount;
   // Cleared first because the variables take over the cells; parkRecords would otherwise release
   // them a second time.
   m_heldCount = 0;
   for (int number = count; number > 0; number--)
   {
      OVSLArgumentName argument(number);
      newVariable(argument.name(), argument.hash(), heldArgumentCell(number - 1));
   }
}

// Makes the cell for an integer argument only when it is asked for, and stores it so that later
// calls return the same one.
OVSL_Value *OVSL_VariableSystem::heldArgumentCell(int index)
{
   if (m_heldArguments[index] == nullptr)
      m_heldArguments[index] = m_vm->createValue(m_heldInteger);
   return m_heldArguments[index];
}
