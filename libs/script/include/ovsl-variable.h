// Script variables and the scopes that hold them.
//
// OVSL_Variable is one named value. OVSL_VariableSystem is one scope (the
// globals of a VM, the locals of one activation, the expression variables of
// a "with" block, the context object's attributes, or constants): variables
// found by name and enumerated in creation order.
//
// Instructions that name a variable are rewritten on first execution into a
// direct reference to it (see OVSL_VM). The scope records where it allowed
// that (restore points) and gives those instructions their by-name form back
// before its variables disappear or change identity.
//
// Ownership: a variable owns one reference to its value's cell, where it
// does not hold an int64 itself (see getValue); a scope owns its variables. Both come from their VM's pools, belong to its
// thread and must be deleted before the VM.
#pragma once

#include "ovsl-identifier.h"
#include "ovsl-value.h"
#include <functional>

class OVSL_VM;
struct OVSL_Instruction;
struct OVSL_Constant;

class OVSL_Variable
{
   friend class OVSL_VariableSystem;

   OVSL_VM *m_vm;
   OVSL_Identifier m_name;
   // Null while the value is the int64 m_integer: an integer that fused
   // steps computed gets no cell until a caller asks for one (getValue), so
   // the steps that read and store it next reach it in the record itself.
   mutable OVSL_Value *m_value;
   uint32_t m_hash;
   bool m_constant;
   int64_t m_integer;
   // The cell getValue made last: while the record still holds it, the
   // variable is one whose cell callers ask for again and again.
   mutable const OVSL_Value *m_boxedCell = nullptr;
   // The VM's count of names that scopes other than locals gained, as it
   // was when this local's name was found in none of them (0: never). While
   // the count stays, a local of the same name is created without a look.
   uint64_t m_aloneSince = 0;

   // A parked record (see OVSL_VariableSystem) holds no value until reused.
   // Inline like setValue: every call parks and reuses its locals.
   void park()
   {
      OVSL_Value *old = m_value;
      m_value = nullptr;
      if (old != nullptr && old->decRefCount() == 0)
         destroyValue(old);
   }
   void reuse(OVSL_Value *value)
   {
      if (value == nullptr || value->isArray() || value->isHashMap())
      {
         reuseSlow(value);
         return;
      }
      m_value = value;
   }

 public:
   // Value null.
   OVSL_Variable(OVSL_VM *vm, const OVSL_Identifier &name, uint32_t hash);
   // Takes over the caller's reference; a shared container is replaced by a
   // copy of its own.
   OVSL_Variable(OVSL_VM *vm, const OVSL_Identifier &name, uint32_t hash, OVSL_Value *value, bool constant);
   OVSL_Variable(const OVSL_Variable &) = delete;
   OVSL_Variable &operator=(const OVSL_Variable &) = delete;
   ~OVSL_Variable();

   const OVSL_Identifier &getName() const { return m_name; }
   uint32_t getHash() const { return m_hash; }
   // The value's cell, made now where the record held an int64.
   OVSL_Value *getValue() const
   {
      if (m_value == nullptr) [[unlikely]]
         boxInteger();
      return m_value;
   }
   // The value's cell, or null where the record holds an int64 itself.
   OVSL_Value *cellOrNull() const { return m_value; }
   // Valid where cellOrNull() is null.
   int64_t heldInteger() const { return m_integer; }
   // Assigns an int64: the record holds it without a cell from now on.
   void setInteger(int64_t value)
   {
      OVSL_Value *old = m_value;
      m_value = nullptr;
      m_integer = value;
      if (old != nullptr && old->decRefCount() == 0)
         destroyValue(old);
   }
   // Where the record holds an int64 already: no cell to let go.
   void storeInteger(int64_t value) { m_integer = value; }
   bool madeCell(const OVSL_Value *cell) const { return cell == m_boxedCell; }
   bool isConstant() const { return m_constant; }
   // Releases the old value and takes over the caller's reference to the new
   // one (a shared container becomes a copy of its own). Inline for the
   // common case of every assignment: a value that is no container.
   void setValue(OVSL_Value *value)
   {
      if (value == nullptr || value->isArray() || value->isHashMap())
      {
         setValueSlow(value);
         return;
      }
      OVSL_Value *old = m_value;
      m_value = value;
      if (old != nullptr && old->decRefCount() == 0)
         destroyValue(old);
   }

 private:
   void boxInteger() const;
   void setValueSlow(OVSL_Value *value);
   void reuseSlow(OVSL_Value *value);
   void destroyValue(OVSL_Value *value);
};

enum OVSL_VariableSystemType : uint8_t
{
   VS_TYPE_GLOBAL = 0,
   VS_TYPE_LOCAL = 1,
   VS_TYPE_EXPRESSION = 2,
   VS_TYPE_CONTEXT = 3,
   VS_TYPE_CONSTANT = 4
};

// Most scopes hold a handful of variables: up to this many are searched by
// comparing hashes in creation order, larger ones through a hash index.
#define OVSL_SMALL_SCOPE_SIZE 8

// Instructions per scope that may refer to its variables directly.
#define OVSL_MAX_RESTORE_POINTS 256

// Arguments a local scope holds before they become the variables "$1",
// "$2", ... (see OVSL_VariableSystem::holdArguments).
#define OVSL_HELD_ARGUMENTS 8

// No function's parameters are known to be a local scope's first records.
#define OVSL_NO_BOUND_ENTRY UINT32_MAX

// Frame slots of a local scope: where its activation keeps the locals its
// instructions found by name (a power of two; see OVSL_VariableSystem).
#define OVSL_FRAME_SLOTS 32

// Names compare as whole 8-byte words of their records: identifiers are
// zero-filled after their length, so the first word (the length byte and
// seven bytes of the name) settles the names most scripts use.
inline bool OVSLSameIdentifier(const OVSL_Identifier &a, const OVSL_Identifier &b)
{
   const char *recordA = reinterpret_cast<const char *>(&a);
   const char *recordB = reinterpret_cast<const char *>(&b);
   for (int offset = 0; offset <= a.length; offset += 8)
   {
      uint64_t wordA, wordB;
      memcpy(&wordA, recordA + offset, 8);
      memcpy(&wordB, recordB + offset, 8);
      if (wordA != wordB)
         return false;
   }
   return true;
}

// Hash of a name as scopes index it (FNV-1a: names are short, so a byte
// loop beats any setup a stronger hash needs); callers that look the same
// name up often compute it once. Inline: it runs on every lookup by name.
inline uint32_t OVSLHashIdentifier(const OVSL_Identifier &name)
{
   uint32_t hash = 2166136261u;
   for (int i = 0; i < name.length; i++)
   {
      hash ^= static_cast<uint8_t>(name.value[i]);
      hash *= 16777619u;
   }
   return hash;
}

class OVSL_VariableSystem
{
   friend class OVSL_VM;

   struct RestorePoint
   {
      uint32_t address;
      OVSL_Identifier *name;
      // The instruction as it was when a call suspended the scope.
      int16_t suspendedOpcode;
      OVSL_Variable *suspendedVariable;
   };

   OVSL_VM *m_vm;
   OVSL_VariableSystemType m_type;
   OVSL_Variable **m_variables; // creation order
   int m_count;
   int m_capacity;
   int32_t *m_index; // open addressing over m_variables once the scope is large; null before
   int m_indexSize;
   RestorePoint *m_restorePoints; // grown on demand up to OVSL_MAX_RESTORE_POINTS
   int m_restorePointCount;
   int m_restorePointCapacity;
   bool m_suspended; // the restore points keep what a call took back
   OVSL_VariableSystem *m_nextFree; // the VM's list of recycled local scopes, read only there
   // A recycled local scope keeps the records of its last activation at
   // [m_count, m_parkedCount): the next activation of the same function
   // creates the same names in the same order and takes them back.
   int m_parkedCount;
   // The locals that variable instructions of the running activation found
   // by name, by their frame keys (see OVSL_VM): the key's low bits choose
   // the slot, a slot remembers one key at a time (all bits set: none, which
   // no key is). A local stays until the scope is parked and constants,
   // which names find first, are set before a run: what a slot holds is the
   // variable the name finds.
   uint32_t m_frameKeys[OVSL_FRAME_SLOTS];
   OVSL_Variable *m_frameVariables[OVSL_FRAME_SLOTS];
   uint32_t m_usedFrameSlots; // a bit per slot holding a key: only those are forgotten
   // The slots that hold the parameters of the function m_boundEntry names,
   // as its binding remembered them, and those of them that still do: a
   // park keeps these for the next activation of that function, whose
   // parameters take the same records.
   uint32_t m_parameterSlots;
   uint32_t m_keptFrameSlots;

   // The arguments of a call, "$1" first, until a name beginning with "$"
   // is looked up: only then do they become variables. A null first one is
   // the int64 m_heldInteger, without a cell until one is asked for.
   OVSL_Value *m_heldArguments[OVSL_HELD_ARGUMENTS];
   int m_heldCount;
   int64_t m_heldInteger;
   // The entry of the function whose parameters, all of them bound from
   // held arguments, the first records of the last activation are, in
   // order (OVSL_NO_BOUND_ENTRY: none known). Only calls of that function
   // take the scope with this mark, which whatever may move or drop those
   // records clears.
   uint32_t m_boundEntry;
   int m_boundCount; // the parameters bound then, valid with m_boundEntry

   void rebuildIndex();
   // Values go, records stay for the next activation. Inline, forced: every
   // return parks the callee's scope, and the compiler left the park out of
   // the instruction loop, where its call cost recursive calls 5 % of their
   // instructions. Restore points, an index and more than one record go out
   // of line.
   [[gnu::always_inline]] void park()
   {
      // Each pair of tests is one branch: both sides are plain loads.
      if ((m_restorePointCount > 0) | (m_index != nullptr))
         dropReferencesAndIndex();
      forgetFrameSlotsBut(m_keptFrameSlots);
      // One parameter bound from one argument, the commonest activation,
      // without the loops.
      if ((m_heldCount == 1) & (m_count == 1)) [[likely]]
      {
         OVSL_Value *argument = m_heldArguments[0];
         if (argument != nullptr && argument->decRefCount() == 0)
            destroyValue(argument);
         m_heldCount = 0;
         m_variables[0]->park();
         if (m_parkedCount < 1)
            m_parkedCount = 1;
         m_count = 0;
         return;
      }
      parkRecords();
   }
   [[gnu::noinline]] void parkRecords();
   void dropReferencesAndIndex();
   void destroyValue(OVSL_Value *value);
   void noteOuterName();
   void forgetFrameSlotsBut(uint32_t kept)
   {
      uint32_t forgotten = m_usedFrameSlots & ~kept;
      if (forgotten == 0)
         return;
      for (uint32_t used = forgotten; used != 0; used &= used - 1)
         m_frameKeys[__builtin_ctz(used)] = UINT32_MAX;
      m_usedFrameSlots &= kept;
   }
   // Whatever no longer knows the function whose parameters the first
   // records are forgets every slot, the kept ones too.
   void forgetBoundEntry()
   {
      m_boundEntry = OVSL_NO_BOUND_ENTRY;
      m_keptFrameSlots = 0;
      forgetFrameSlotsBut(0);
   }
   void createHeldArguments();
   OVSL_Value *heldArgumentCell(int index);
   void destroyParked();
   int findPosition(const OVSL_Identifier &name, uint32_t hash);
   int findIndexedPosition(const OVSL_Identifier &name, uint32_t hash) const;
   bool addRestorePoint(uint32_t address, OVSL_Identifier *name);
   void giveNamesBack(OVSL_Instruction *code);
   OVSL_Variable *newVariable(const OVSL_Identifier &name, uint32_t hash, OVSL_Value *value);
   OVSL_Variable *newRecord(const OVSL_Identifier &name, uint32_t hash, OVSL_Value *value);
   // The next parked record where it has the name, as parked: without a
   // value, for a caller that gives it one before anything reads it.
   OVSL_Variable *takeParkedRecord(const OVSL_Identifier &name)
   {
      if (m_parkedCount <= m_count || m_count >= OVSL_SMALL_SCOPE_SIZE)
         return nullptr;
      OVSL_Variable *parked = m_variables[m_count];
      if (!OVSLSameIdentifier(parked->m_name, name))
         return nullptr;
      m_count++;
      return parked;
   }
   OVSL_Variable *takeParked(const OVSL_Identifier &name, OVSL_Value *value)
   {
      OVSL_Variable *parked = takeParkedRecord(name);
      if (parked != nullptr)
         parked->reuse(value);
      return parked;
   }

 public:
   OVSL_VariableSystem(OVSL_VM *vm, OVSL_VariableSystemType type);
   // Same kind, a copy of every variable of the source, in its order.
   OVSL_VariableSystem(OVSL_VM *vm, const OVSL_VariableSystem *source);
   OVSL_VariableSystem(const OVSL_VariableSystem &) = delete;
   OVSL_VariableSystem &operator=(const OVSL_VariableSystem &) = delete;
   ~OVSL_VariableSystem();

   OVSL_VariableSystemType getType() const { return m_type; }
   int size() const { return m_count; }

   // Adds a variable without looking for one of the same name (callers look
   // first); takes over the value reference, a null pointer gives null.
   OVSL_Variable *create(const OVSL_Identifier &name, OVSL_Value *value = nullptr);
   OVSL_Variable *create(const OVSL_Identifier &name, uint32_t hash, OVSL_Value *value);
   // Like create() after a find() that finds nothing, or null when the name
   // is not the next parked record's: every call binds its parameters here,
   // into the records that the last activation of the same function left
   // parked (inline for that). The parked records before it are
   // those of the last activation, names and order alike, and its name was
   // none of theirs: no variable of the scope has the name then.
   OVSL_Variable *createParked(const OVSL_Identifier &name, OVSL_Value *value)
   {
      if (m_heldCount > 0 && name.value[0] == '$')
         return nullptr;
      if (m_type != VS_TYPE_LOCAL)
         noteOuterName();
      return takeParked(name, value);
   }
   // A new local without a value, as create() after finding the name
   // nowhere makes it, in the record the last activation parked in its
   // place, where that record's name was alone at outerNames (see
   // OVSL_Variable::m_aloneSince); else null. Inline: the first assignment
   // of every local of a call comes here.
   // create() for a name found in no scope, where no other scope had it at
   // outerNames.
   OVSL_Variable *createAlone(const OVSL_Identifier &name, uint64_t outerNames)
   {
      OVSL_Variable *variable = create(name);
      variable->m_aloneSince = outerNames;
      return variable;
   }
   // assignedAtOnce: the caller assigns the local before anything reads
   // it, so the record takes no cell of null meanwhile.
   OVSL_Variable *createAloneLocal(const OVSL_Identifier &name, uint64_t outerNames, bool assignedAtOnce = false)
   {
      if (m_parkedCount <= m_count || m_variables[m_count]->m_aloneSince != outerNames || name.value[0] == '$')
         return nullptr;
      return assignedAtOnce ? takeParkedRecord(name) : takeParked(name, nullptr);
   }
   OVSL_Variable *find(const OVSL_Identifier &name);
   // Inline: every lookup by name of the instruction loop comes here.
   OVSL_Variable *find(const OVSL_Identifier &name, uint32_t hash)
   {
      if (m_heldCount > 0 && name.value[0] == '$')
         createHeldArguments();
      if (m_index == nullptr)
      {
         for (int i = 0; i < m_count; i++)
         {
            OVSL_Variable *variable = m_variables[i];
            if (variable->getHash() == hash && OVSLSameIdentifier(variable->getName(), name))
               return variable;
         }
         return nullptr;
      }
      int position = findIndexedPosition(name, hash);
      return (position >= 0) ? m_variables[position] : nullptr;
   }
   void remove(const OVSL_Identifier &name);
   // Keeps the first count variables and drops those created after them.
   void dropFrom(int count);
   // Like dropFrom, but the records stay parked for the next variables
   // created, which take them back where their names come in the same order.
   void parkFrom(int count);
   void clear();

   // Missing names get a copy; present ones are replaced only with overwrite.
   void merge(const OVSL_VariableSystem *other, bool overwrite);
   // Names not yet present get a copy of the value (a program's constants).
   void addAll(const OVSL_Constant *constants, int count);

   void forEach(const std::function<void(const OVSL_Identifier &name, OVSL_Value *value)> &callback) const;
   void forEach(void (*callback)(const OVSL_Identifier &name, OVSL_Value *value, void *context), void *context) const;
   // Three blanks, the name in 16 columns, " = ", the value's text in double
   // quotes, one line per variable.
   void dump(FILE *fp) const;

   // False for a context-object scope and when the table is full: the
   // instruction then stays by name.
   bool createVariableReferenceRestorePoint(uint32_t address, OVSL_Identifier *name)
   {
      if (m_restorePointCount < m_restorePointCapacity && m_type != VS_TYPE_CONTEXT)
      {
         m_restorePoints[m_restorePointCount++] = RestorePoint{address, name, 0, nullptr};
         return true;
      }
      return addRestorePoint(address, name);
   }
   // Puts the by-name form back into every recorded instruction.
   void restoreVariableReferences(OVSL_Instruction *code);
   bool hasRestorePoints() const { return m_restorePointCount > 0; }
   // Like restoreVariableReferences, for a call out of the scope's
   // activation, but the restore points stay and remember the references:
   // resumeVariableReferences puts them back when the call returns.
   void suspendVariableReferences(OVSL_Instruction *code);
   void resumeVariableReferences(OVSL_Instruction *code);
   bool hasSuspendedReferences() const { return m_suspended; }

   // Takes over the values of a call's arguments, the first deepest, as the
   // variables "$1" to "$count" of this empty local scope. They stay values
   // until a name beginning with "$" is looked up, so a call whose
   // parameters are bound through heldArgument() never makes them
   // variables. Local scopes never leave their VM, whose lookups all go
   // through find(): enumeration and size() show only the variables made so
   // far. Arguments that a variable takes over differently from a value on
   // the stack cannot be held: more than OVSL_HELD_ARGUMENTS, named ones
   // (they are also "$" and their name) and containers (a variable copies a
   // shared one). False then, and nothing is held.
   bool holdArguments(OVSL_Value *const *values, int count)
   {
      if (count > OVSL_HELD_ARGUMENTS)
         return false;
      for (int i = 0; i < count; i++)
      {
         OVSL_Value *value = values[i];
         if (value->getName() != nullptr || value->isArray() || value->isHashMap())
            return false;
         m_heldArguments[i] = value;
      }
      m_heldCount = count;
      return true;
   }
   // The next parameter of a call, with the held argument of its number,
   // into the record the last activation parked in its place; null, with
   // nothing changed, when there is no such argument or record. Inline:
   // every call binds its parameters here.
   OVSL_Variable *bindHeldArgument(const OVSL_Identifier &name)
   {
      if (m_count >= m_heldCount || m_count >= m_parkedCount || name.value[0] == '$')
         return nullptr;
      OVSL_Variable *parked = m_variables[m_count];
      if (!OVSLSameIdentifier(parked->m_name, name))
         return nullptr;
      OVSL_Value *value = m_heldArguments[m_count];
      value->incRefCount();
      parked->m_value = value; // held arguments are no containers
      m_count++;
      return parked;
   }
   // The first count held arguments into the records the same function's
   // last activation bound them to (see m_boundEntry): no name to compare.
   // A scope knows the parameters of a function only where it has some: the
   // first one binds without a loop, which most functions' only one is.
   void bindKnownParameters(int count)
   {
      OVSL_Value *first = m_heldArguments[0];
      first->incRefCount();
      m_variables[0]->m_value = first; // held arguments are no containers
      for (int i = 1; i < count; i++)
      {
         OVSL_Value *value = m_heldArguments[i];
         value->incRefCount();
         m_variables[i]->m_value = value;
      }
      m_count = count;
   }
   // A call's one argument, an int64 that a fused step computed, bound to
   // the parameter that the same function's last activation bound from one
   // held argument (see m_boundEntry): neither the argument nor the
   // parameter takes a cell until something asks for one.
   void bindIntegerArgument(int64_t value)
   {
      m_heldArguments[0] = nullptr;
      m_heldInteger = value;
      m_heldCount = 1;
      m_variables[0]->m_integer = value; // a parked record holds no cell
      m_count = 1;
   }
   // The value of "$number" while the arguments are held, else null.
   OVSL_Value *heldArgument(int number) { return (number >= 1 && number <= m_heldCount) ? heldArgumentCell(number - 1) : nullptr; }

   // The local remembered under a frame key, or null. A slot takes a key
   // only with its variable: saying so spares the callers a second test for
   // none on the path of a key found. Inline, forced: the fused steps look
   // their locals up here, where a call costs as much as the lookup.
   [[gnu::always_inline]] OVSL_Variable *frameVariable(uint32_t key) const
   {
      uint32_t slot = key & (OVSL_FRAME_SLOTS - 1);
      if (m_frameKeys[slot] != key)
         return nullptr;
      OVSL_Variable *variable = m_frameVariables[slot];
      if (variable == nullptr)
         __builtin_unreachable();
      return variable;
   }
   void rememberFrameVariable(uint32_t key, OVSL_Variable *variable)
   {
      uint32_t slot = key & (OVSL_FRAME_SLOTS - 1);
      if (m_frameKeys[slot] != key || m_frameVariables[slot] != variable)
         m_keptFrameSlots &= ~(1u << slot);
      m_frameKeys[slot] = key;
      m_frameVariables[slot] = variable;
      m_usedFrameSlots |= 1u << slot;
   }
};
