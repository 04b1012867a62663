// The script class "Table": creation, attributes and the end of its objects.
#include "class-table.h"
#include <ovsl-array.h>
#include <cstring>

OVSL_TableClass g_ovslTableClass;

OVSL_TableClass::OVSL_TableClass()
{
   setName(L"Table");
   for (size_t i = 0; i < g_ovslTableMethodCount; i++)
      m_methods.emplace(OVSL_Identifier(g_ovslTableMethods[i].name), g_ovslTableMethods[i].method);
}

OVSL_Value *OVSL_TableClass::createValue(OVSL_VM *vm, const std::shared_ptr<Table> &table)
{
   return vm->createObjectValue(&g_ovslTableClass, new std::shared_ptr<Table>(table));
}

int F_new_Table(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = OVSL_TableClass::createValue(vm, std::make_shared<Table>());
   return OVSL_ERR_SUCCESS;
}

int ResolveTableColumn(const Table &table, OVSL_Value *column)
{
   return column->isInteger() ? column->getValueAsInt32() : table.getColumnIndex(column->getValueAsCString());
}

// "TableColumn" objects of the columns that pass the filter, indexed from 0.
template <typename Filter> static OVSL_Value *ColumnObjects(const Table &table, OVSL_VM *vm, Filter filter)
{
   auto columns = new OVSL_Array(vm);
   for (int i = 0; i < table.getNumColumns(); i++)
   {
      const TableColumnDefinition *definition = table.getColumnDefinition(i);
      if (filter(*definition))
         columns->append(OVSL_TableColumnClass::createValue(vm, *definition));
   }
   return vm->createValue(columns);
}

static OVSL_Value *InstanceColumnIndexes(const Table &table, OVSL_VM *vm)
{
   auto indexes = new OVSL_Array(vm);
   for (int i = 0; i < table.getNumColumns(); i++)
      if (table.getColumnDefinition(i)->isInstanceColumn())
         indexes->append(vm->createValue(static_cast<int32_t>(i)));
   return vm->createValue(indexes);
}

static OVSL_Value *RowObjects(const std::shared_ptr<Table> &table, OVSL_VM *vm)
{
   auto rows = new OVSL_Array(vm);
   for (int i = 0; i < table->getNumRows(); i++)
      rows->append(OVSL_TableRowClass::createValue(vm, table, i));
   return vm->createValue(rows);
}

OVSL_Value *OVSL_TableClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   if (name.value[0] == '?')
   {
      for (const char *attribute : {"columnCount", "columns", "instanceColumns", "instanceColumnIndexes", "rowCount", "rows", "title"})
         registerAttribute(attribute);
      return nullptr;
   }
   OVSL_VM *vm = object->vm();
   if (object->getData() == nullptr || vm == nullptr)
      return nullptr;
   const std::shared_ptr<Table> &table = SharedTableOf(object);
   if (!strcmp(name.value, "columnCount"))
      return vm->createValue(static_cast<int32_t>(table->getNumColumns()));
   if (!strcmp(name.value, "columns"))
      return ColumnObjects(*table, vm, [](const TableColumnDefinition &) { return true; });
   if (!strcmp(name.value, "instanceColumns"))
      return ColumnObjects(*table, vm, [](const TableColumnDefinition &c) { return c.isInstanceColumn(); });
   if (!strcmp(name.value, "instanceColumnIndexes"))
      return InstanceColumnIndexes(*table, vm);
   if (!strcmp(name.value, "rowCount"))
      return vm->createValue(static_cast<int32_t>(table->getNumRows()));
   if (!strcmp(name.value, "rows"))
      return RowObjects(table, vm);
   if (!strcmp(name.value, "title"))
      return vm->createValue(table->getTitle());
   return nullptr;
}

void OVSL_TableClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<std::shared_ptr<Table> *>(object->getData());
}
