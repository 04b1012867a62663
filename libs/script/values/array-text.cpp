// Text forms of arrays: the joined element texts, and string lists and sets.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "ovsl-value-manager.h"
#include "container-text.h"
#include <ovstring.h>
#include <ovstrlist.h>
#include <ovstrset.h>

// Converts between arrays and string lists or sets, and writes the joined text. The constructors
// store values from index 0 upwards through set(), which keeps the array dense. In the other
// direction elements are read by position, so gaps in a sparse array add nothing.
OVSL_Array::OVSL_Array(OVSL_ValueManager *vm, const StringList &values) : OVSL_Array(vm)
{
   for (int i = 0; i < values.size(); i++)
      set(i, m_vm->createValue(values.get(i)));
}

OVSL_Array::OVSL_Array(OVSL_ValueManager *vm, const StringSet &values) : OVSL_Array(vm)
{
   int index = 0;
   for (const wchar_t *value : values)
      set(index++, m_vm->createValue(value));
}

void OVSL_Array::toString(StringBuffer *buffer, const wchar_t *separator, bool brackets) const
{
   OVSLWriteContainerText(buffer, this, nullptr, separator, brackets);
}

void OVSL_Array::toStringList(StringList *list) const
{
   // Adds to what the list already holds. Elements at indexes 3 and 9 become two neighbouring
   // entries.
   for (int i = 0; i < m_size; i++)
      OVSLReadSlot(m_slots[i], [list](OVSL_Value *element) { list->add(element->getValueAsCString()); });
}

StringList OVSL_Array::toStringList() const
{
   StringList list;
   toStringList(&list);
   return list;
}

void OVSL_Array::toStringSet(StringSet *set) const
{
   // Elements with equal text collapse into one entry, so the set can be smaller than the array.
   for (int i = 0; i < m_size; i++)
      OVSLReadSlot(m_slots[i], [set](OVSL_Value *element) { set->add(element->getValueAsCString()); });
}

StringSet OVSL_Array::toStringSet() const
{
   StringSet set;
   toStringSet(&set);
   return set;
}
