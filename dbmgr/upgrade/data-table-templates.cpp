// The metadata templates from which per-object data tables are made, in
// their millisecond form ("%d" stands for the object id).
#include "major-60-routines.h"
#include "../dbmgr.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

// Held with a bare "%d" because this text is joined to the statement as it is and passes through
// no formatting call. The templates formatted below write "%%d" to end up with the same "%d".
const wchar_t *const ORACLE_IDATA_TABLE_TEMPLATE =
    L"CREATE TABLE idata_%d (item_id integer not null,idata_timestamp number(20) not null,idata_value varchar2(255 char) null,"
    L"raw_value varchar2(255 char) null, PRIMARY KEY(item_id,idata_timestamp))";

namespace
{
bool WriteTemplate(const wchar_t *name, const String &value)
{
   // The lambda holds value by reference, which is enough because the write runs before this
   // method returns.
   return RunUnderSavepoint([name, &value] { return DBMgrMetaDataWriteStr(name, value.cstr()); });
}
} // namespace

bool WriteIDataTableTemplate()
{
   // String::format turns "%%d" into "%d", so the stored text reads idata_%d and waits for an
   // object id, while the timestamp type is fixed now for the dialect in use.
   return WriteTemplate(L"IDataTableCreationCommand",
                        String::format(L"CREATE TABLE idata_%%d (item_id integer not null,idata_timestamp %ls not null,idata_value "
                                       L"varchar(255) null,raw_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))",
                                       GetSQLTypeName(SQL_TYPE_INT64)));
}

bool UpdateOracleIDataTableTemplate()
{
   // The template can stand inside the quoted literal because it holds no single quote; one added
   // to it would have to be doubled. Without an IDataTableCreationCommand row the update changes
   // nothing.
   return RunStepQuery(
       (String(L"UPDATE metadata SET var_value='") + ORACLE_IDATA_TABLE_TEMPLATE + L"' WHERE var_name='IDataTableCreationCommand'").cstr());
}

bool WriteTDataTableTemplate()
{
   return WriteTemplate(
       L"TDataTableCreationCommand_0",
       String::format(L"CREATE TABLE tdata_%%d (item_id integer not null,tdata_timestamp %ls not null,tdata_value %ls null, "
                      L"PRIMARY KEY(item_id,tdata_timestamp))",
                      GetSQLTypeName(SQL_TYPE_INT64), GetSQLTypeName(SQL_TYPE_TEXT)));
}

bool DeleteDataIndexTemplates()
{
   return RunStepQuery(L"DELETE FROM metadata WHERE var_name='IDataIndexCreationCommand_0'") &&
          RunStepQuery(L"DELETE FROM metadata WHERE var_name='TDataIndexCreationCommand_0'");
}
