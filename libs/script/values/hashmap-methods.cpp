// The script methods and attributes of hash maps, and their key and value
// lists.
#include "ovsl-array.h"
#include "ovsl-errors.h"
#include "ovsl-hashmap.h"
#include "hashmap-entry.h"

// Gives scripts their view of a map: the methods contains and remove, dispatched by name, and the
// attributes size, keys and values. Both lists are built anew on each request by walking the
// entries in the same order, so index i of either list belongs to the same entry.
OVSL_Value *OVSL_HashMap::getKeys() const
{
   auto keys = new OVSL_Array(m_vm);
   int index = 0;
   forEachEntry([&](const OVSL_HashMapEntry &entry) { keys->set(index++, m_vm->createValue(entry.text())); });
   return m_vm->createValue(keys);
}

OVSL_Value *OVSL_HashMap::getValues() const
{
   auto values = new OVSL_Array(m_vm);
   int index = 0;
   forEachEntry([&](const OVSL_HashMapEntry &entry) { values->set(index++, OVSLCopySlotValue(m_vm, entry.value)); });
   return m_vm->createValue(values);
}

int OVSL_HashMap::callMethod(const OVSL_Identifier &name, int argc, OVSL_Value **argv, OVSL_Value **result)
{
   bool isContains = name.equals("contains");
   if (!isContains && !name.equals("remove"))
      return OVSL_ERR_NO_SUCH_METHOD;
   if (argc != 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   const wchar_t *key = argv[0]->getValueAsCString();
   if (isContains)
   {
      *result = m_vm->createValue(contains(key));
      return OVSL_ERR_SUCCESS;
   }
   OVSL_ArraySlot removed;
   // An absent key is no error for a script; the call succeeds with a value made from nothing.
   if (!unlink(key, &removed))
   {
      *result = m_vm->createValue();
      return OVSL_ERR_SUCCESS;
   }
   *result = OVSLCopySlotValue(m_vm, removed);
   // unlink() handed the slot over and the script received its own copy, so the cell is given back
   // here. A number held in the slot itself needs no release.
   if (removed.holdsCell())
      m_vm->releaseValue(removed.payload.cell);
   return OVSL_ERR_SUCCESS;
}

OVSL_Value *OVSLGetHashMapAttribute(const OVSL_HashMap *hashMap, const OVSL_Identifier &name, OVSL_ValueManager *vm)
{
   if (name.equals("size"))
      return vm->createValue(static_cast<int32_t>(hashMap->size()));
   if (name.equals("keys"))
      return hashMap->getKeys();
   if (name.equals("values"))
      return hashMap->getValues();
   return nullptr;
}
