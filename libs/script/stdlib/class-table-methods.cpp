// The methods of "Table" that build, change and search the table.
#include "class-table.h"

static Table &TableOf(OVSL_Object *object)
{
   return *SharedTableOf(object);
}

static int AddColumn(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 1 || argc > 4)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   if (argc > 1 && !argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (argc > 2 && !argv[2]->isString())
      return OVSL_ERR_NOT_STRING;
   int32_t dataType = (argc > 1) ? argv[1]->getValueAsInt32() : Table::STRING_DATA_TYPE;
   const wchar_t *displayName = (argc > 2) ? argv[2]->getValueAsCString() : nullptr;
   bool instanceColumn = (argc > 3) && argv[3]->isTrue();
   int index = TableOf(object).addColumn(argv[0]->getValueAsCString(), dataType, displayName, instanceColumn);
   *result = vm->createValue(static_cast<int32_t>(index));
   return OVSL_ERR_SUCCESS;
}

static int AddRow(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(static_cast<int32_t>(TableOf(object).addRow()));
   return OVSL_ERR_SUCCESS;
}

static int DeleteColumn(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   TableOf(object).deleteColumn(argv[0]->getValueAsInt32());
   return OVSL_ERR_SUCCESS;
}

static int DeleteRow(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   TableOf(object).deleteRow(argv[0]->getValueAsInt32());
   return OVSL_ERR_SUCCESS;
}

// The row whose instance string is the arguments' texts joined as the table
// joins its instance columns; -1 when there is none.
static int FindRowIndex(const Table &table, int argc, OVSL_Value **argv, int *row)
{
   if (argc < 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   StringBuffer instance;
   for (int i = 0; i < argc; i++)
   {
      if (!argv[i]->isString())
         return OVSL_ERR_NOT_STRING;
      if (i > 0)
         instance.append(Table::INSTANCE_SEPARATOR);
      instance.append(argv[i]->getValueAsCString());
   }
   *row = table.findRowByInstance(instance);
   return OVSL_ERR_SUCCESS;
}

static int FindRowByInstance(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int row;
   int rc = FindRowIndex(TableOf(object), argc, argv, &row);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   *result = (row >= 0) ? OVSL_TableRowClass::createValue(vm, SharedTableOf(object), row) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

static int FindRowIndexByInstance(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int row;
   int rc = FindRowIndex(TableOf(object), argc, argv, &row);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   *result = vm->createValue(static_cast<int32_t>(row));
   return OVSL_ERR_SUCCESS;
}

static int Get(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   const Table &table = TableOf(object);
   const wchar_t *value = table.getAsString(argv[0]->getValueAsInt32(), ResolveTableColumn(table, argv[1]));
   *result = (value != nullptr) ? vm->createValue(value) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

static int GetColumnIndex(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(static_cast<int32_t>(TableOf(object).getColumnIndex(argv[0]->getValueAsCString())));
   return OVSL_ERR_SUCCESS;
}

static int GetColumnName(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   const wchar_t *name = TableOf(object).getColumnName(argv[0]->getValueAsInt32());
   *result = (name != nullptr) ? vm->createValue(name) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

static int Set(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (!argv[1]->isString() || !argv[2]->isString())
      return OVSL_ERR_NOT_STRING;
   Table &table = TableOf(object);
   table.setAt(argv[0]->getValueAsInt32(), ResolveTableColumn(table, argv[1]), argv[2]->getValueAsCString());
   return OVSL_ERR_SUCCESS;
}

const OVSL_TableMethod g_ovslTableMethods[] = {
   {"addColumn", {AddColumn, -1}},
   {"addRow", {AddRow, 0}},
   {"deleteColumn", {DeleteColumn, 1}},
   {"deleteRow", {DeleteRow, 1}},
   {"findRowByInstance", {FindRowByInstance, -1}},
   {"findRowIndexByInstance", {FindRowIndexByInstance, -1}},
   {"get", {Get, 2}},
   {"getColumnIndex", {GetColumnIndex, 1}},
   {"getColumnName", {GetColumnName, 1}},
   {"print", {TableMethodPrint, 0}},
   {"set", {Set, 3}},
   {"trace", {TableMethodTrace, -1}},
};

const size_t g_ovslTableMethodCount = sizeof(g_ovslTableMethods) / sizeof(g_ovslTableMethods[0]);
