// What the files of the table classes share: the native data of the objects,
// column arguments, and the method handlers of "Table".
#pragma once

#include <ovsl-object.h>
#include <ovsl-table.h>
#include <ovsl-vm.h>

// The native data of a "TableRow" object.
struct OVSL_TableRowData
{
   std::shared_ptr<Table> table;
   int32_t row;
};

// The table of a "Table" object (its native data is a heap shared_ptr).
inline const std::shared_ptr<Table> &SharedTableOf(OVSL_Object *object)
{
   return *static_cast<std::shared_ptr<Table> *>(object->getData());
}

// A whole number is a column index; any other text-like value a column name
// (-1 when the table has no such column). The caller checks the argument is
// text-like.
int ResolveTableColumn(const Table &table, OVSL_Value *column);

// A method of "Table" under its name.
struct OVSL_TableMethod
{
   const char *name;
   OVSL_ExtMethod method;
};

extern const OVSL_TableMethod g_ovslTableMethods[];
extern const size_t g_ovslTableMethodCount;

// print and trace, entered in the method table.
int TableMethodPrint(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int TableMethodTrace(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// "__new@Table", what new Table() compiles to.
int F_new_Table(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
