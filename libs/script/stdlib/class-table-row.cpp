// The script class "TableRow": one row of a shared table, read and written
// live by its index.
#include "class-table.h"
#include <ovsl-array.h>
#include <cstring>

OVSL_TableRowClass g_ovslTableRowClass;

// Room for a row's instance string, terminator included.
static const size_t INSTANCE_TEXT_SIZE = 1024;

static OVSL_TableRowData *RowOf(OVSL_Object *object)
{
   return static_cast<OVSL_TableRowData *>(object->getData());
}

static int GetCell(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   OVSL_TableRowData *row = RowOf(object);
   const wchar_t *value = row->table->getAsString(row->row, ResolveTableColumn(*row->table, argv[0]));
   *result = (value != nullptr) ? vm->createValue(value) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

static int SetCell(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString() || !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   OVSL_TableRowData *row = RowOf(object);
   row->table->setAt(row->row, ResolveTableColumn(*row->table, argv[0]), argv[1]->getValueAsCString());
   return OVSL_ERR_SUCCESS;
}

OVSL_TableRowClass::OVSL_TableRowClass()
{
   setName(L"TableRow");
   m_methods.emplace(OVSL_Identifier("get"), OVSL_ExtMethod{GetCell, 1});
   m_methods.emplace(OVSL_Identifier("set"), OVSL_ExtMethod{SetCell, 2});
}

OVSL_Value *OVSL_TableRowClass::createValue(OVSL_VM *vm, const std::shared_ptr<Table> &table, int32_t row)
{
   return vm->createObjectValue(&g_ovslTableRowClass, new OVSL_TableRowData{table, row});
}

static OVSL_Value *CellValues(const OVSL_TableRowData *row, OVSL_VM *vm)
{
   auto values = new OVSL_Array(vm);
   for (int column = 0; column < row->table->getNumColumns(); column++)
   {
      const wchar_t *value = row->table->getAsString(row->row, column);
      values->append((value != nullptr) ? vm->createValue(value) : vm->createValue());
   }
   return vm->createValue(values);
}

OVSL_Value *OVSL_TableRowClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   if (name.value[0] == '?')
   {
      for (const char *attribute : {"index", "instance", "values"})
         registerAttribute(attribute);
      return nullptr;
   }
   OVSL_TableRowData *row = RowOf(object);
   OVSL_VM *vm = object->vm();
   if (row == nullptr || vm == nullptr)
      return nullptr;
   if (!strcmp(name.value, "index"))
      return vm->createValue(row->row);
   if (!strcmp(name.value, "instance"))
   {
      wchar_t instance[INSTANCE_TEXT_SIZE];
      return vm->createValue(row->table->buildInstanceString(row->row, instance, INSTANCE_TEXT_SIZE));
   }
   if (!strcmp(name.value, "values"))
      return CellValues(row, vm);
   return nullptr;
}

void OVSL_TableRowClass::onObjectDelete(OVSL_Object *object)
{
   delete RowOf(object);
}
