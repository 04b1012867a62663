// The script class "TableColumn": a copy of one column definition, taken when
// the object was made.
#include "class-table.h"
#include <cstring>

OVSL_TableColumnClass g_ovslTableColumnClass;

OVSL_TableColumnClass::OVSL_TableColumnClass()
{
   setName(L"TableColumn");
}

OVSL_Value *OVSL_TableColumnClass::createValue(OVSL_VM *vm, const TableColumnDefinition &definition)
{
   return vm->createObjectValue(&g_ovslTableColumnClass, new TableColumnDefinition(definition));
}

static const OVSL_AttributeReader<TableColumnDefinition> s_attributes[] = {
    {"dataType", [](const TableColumnDefinition &c, OVSL_VM *vm) { return vm->createValue(c.getDataType()); }},
    {"displayName", [](const TableColumnDefinition &c, OVSL_VM *vm) { return vm->createValue(c.getDisplayName()); }},
    {"isInstanceColumn", [](const TableColumnDefinition &c, OVSL_VM *vm) { return vm->createValue(c.isInstanceColumn()); }},
    {"name", [](const TableColumnDefinition &c, OVSL_VM *vm) { return vm->createValue(c.getName()); }},
};

OVSL_Value *OVSL_TableColumnClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_attributes);
}

void OVSL_TableColumnClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<TableColumnDefinition *>(object->getData());
}
