// The script class "TableColumn": a copy of one column definition, taken when
// the object was made.
#include "class-table.h"
#include <cstring>

// Gives scripts access to a table column definition through an object that owns a heap copy of it.
// createValue() makes the copy and ties it to this one shared class instance, getAttr() answers
// lookups from the copy, and onObjectDelete() frees it.
OVSL_TableColumnClass g_ovslTableColumnClass;

OVSL_TableColumnClass::OVSL_TableColumnClass()
{
   setName(L"TableColumn");
}

OVSL_Value *OVSL_TableColumnClass::createValue(OVSL_VM *vm, const TableColumnDefinition &definition)
{
   return vm->createObjectValue(&g_ovslTableColumnClass, new TableColumnDefinition(definition));
}

OVSL_Value *OVSL_TableColumnClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // The base class answers first, so a name it knows hides the same name below.
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   if (name.value[0] == '?')
   {
      // A name starting with '?' registers the attribute names instead of reading one. A new
      // attribute needs an entry here as well as a comparison below.
      for (const char *attribute : {"dataType", "displayName", "isInstanceColumn", "name"})
         registerAttribute(attribute);
      return nullptr;
   }
   auto definition = static_cast<const TableColumnDefinition *>(object->getData());
   OVSL_VM *vm = object->vm();
   if (definition == nullptr || vm == nullptr)
      return nullptr;
   if (!strcmp(name.value, "dataType"))
      return vm->createValue(definition->getDataType());
   if (!strcmp(name.value, "displayName"))
      return vm->createValue(definition->getDisplayName());
   if (!strcmp(name.value, "isInstanceColumn"))
      return vm->createValue(definition->isInstanceColumn());
   if (!strcmp(name.value, "name"))
      return vm->createValue(definition->getName());
   return nullptr;
}

void OVSL_TableColumnClass::onObjectDelete(OVSL_Object *object)
{
   // The cast restores the type that createValue() allocated, which delete needs.
   delete static_cast<TableColumnDefinition *>(object->getData());
}
