// The script classes "Table", "TableColumn" and "TableRow": scripts read and
// build the base library's tables through them.
//
// A "Table" object and the "TableRow" objects made from it share the table,
// which lives as long as any script object or native holder refers to it; a
// "TableRow" reads and writes the live table by row index (a row deleted
// since reads as missing cells). A "TableColumn" object owns a copy of one
// column definition, taken when the object was made.
//
// Thread-safety: the singletons are shared by every VM; a table must not be
// changed by two threads at once.
#pragma once

#include "ovsl-object.h"
#include <ovtable.h>
#include <memory>

class OVSL_TableClass : public OVSL_Class
{
 public:
   OVSL_TableClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;

   // A new "Table" object value of the VM sharing the table.
   static OVSL_Value *createValue(OVSL_VM *vm, const std::shared_ptr<Table> &table);
};

class OVSL_TableColumnClass : public OVSL_Class
{
 public:
   OVSL_TableColumnClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;

   // A new "TableColumn" object value holding a copy of the definition.
   static OVSL_Value *createValue(OVSL_VM *vm, const TableColumnDefinition &definition);
};

class OVSL_TableRowClass : public OVSL_Class
{
 public:
   OVSL_TableRowClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;

   // A new "TableRow" object value for one row of the shared table.
   static OVSL_Value *createValue(OVSL_VM *vm, const std::shared_ptr<Table> &table, int32_t row);
};

extern OVSL_TableClass g_ovslTableClass;
extern OVSL_TableColumnClass g_ovslTableColumnClass;
extern OVSL_TableRowClass g_ovslTableRowClass;
