// The asset attribute schema's rows: each definition in am_attributes with its enum values in
// am_enum_values, written and deleted in one transaction each.
#include "asset-schema-internal.h"

#include <ovdb.h>

#include <utility>

namespace
{
// Flags are kept as the texts "1" and "0", which DefinitionFromRow reads back as numbers. String
// literals live as long as the program, so they can be bound as static.
const wchar_t *Flag(bool value)
{
   return value ? L"1" : L"0";
}

// Writes the definition under its name, whether or not a row exists yet. It has to run inside the
// caller's transaction, so that the existence check and the write belong together.
bool WriteDefinitionRow(db_handle_t *hdb, const AssetAttribute &a)
{
   // Both statements take their parameters in the same order, with attr_name last, so a single set
   // of binds serves either. A new column must go to the same position in both, and the name's
   // bind index must move with it.
   const wchar_t *query = IsDatabaseRecordExist(hdb, L"am_attributes", L"attr_name", a.name.cstr())
                              ? L"UPDATE am_attributes SET display_name=?,data_type=?,is_mandatory=?,is_unique=?,is_hidden=?,autofill_script=?,"
                                L"range_min=?,range_max=?,sys_type=? WHERE attr_name=?"
                              : L"INSERT INTO am_attributes (display_name,data_type,is_mandatory,is_unique,is_hidden,autofill_script,range_min,"
                                L"range_max,sys_type,attr_name) VALUES (?,?,?,?,?,?,?,?,?,?)";
   return DBExecuteBound(hdb, query,
                         [&](db_statement_t *stmt)
                         {
                            // Static binds need the text to stay in place until the statement has
                            // run; the strings belong to the attribute, which outlives the call.
                            // The display name is also bound with a limit of 255.
                            DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, a.displayName.cstr(), DB_BIND_STATIC, 255);
                            DBBind(stmt, 2, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(a.dataType));
                            DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, Flag(a.isMandatory), DB_BIND_STATIC);
                            DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, Flag(a.isUnique), DB_BIND_STATIC);
                            DBBind(stmt, 5, DB_SQLTYPE_VARCHAR, Flag(a.isHidden), DB_BIND_STATIC);
                            // An empty script is bound as null, so the column holds NULL and not
                            // an empty text.
                            DBBind(stmt, 6, DB_SQLTYPE_TEXT, a.autofillScript.isEmpty() ? nullptr : a.autofillScript.cstr(),
                                   DB_BIND_STATIC);
                            DBBind(stmt, 7, DB_SQLTYPE_INTEGER, a.rangeMin);
                            DBBind(stmt, 8, DB_SQLTYPE_INTEGER, a.rangeMax);
                            DBBind(stmt, 9, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(a.systemType));
                            DBBind(stmt, 10, DB_SQLTYPE_VARCHAR, a.name.cstr(), DB_BIND_STATIC);
                         });
}

// Replaces the whole set of values instead of comparing old and new. If the table holds A and B
// and the attribute now has B and C, both old rows go and B and C are inserted. Only the
// surrounding transaction keeps a failure halfway from losing the old values.
bool WriteEnumRows(db_handle_t *hdb, const AssetAttribute &a)
{
   // This runs for attributes of other types too, so rows left from a time when the attribute had
   // enum values disappear as well.
   if (!ExecuteQueryOnObject(hdb, a.name.cstr(), L"DELETE FROM am_enum_values WHERE attr_name=?"))
      return false;
   for (auto entry : a.enumValues)
   {
      bool inserted = DBExecuteBound(hdb, L"INSERT INTO am_enum_values (attr_name,value,display_name) VALUES (?,?,?)",
                                     [&](db_statement_t *stmt)
                                     {
                                        DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, a.name.cstr(), DB_BIND_STATIC);
                                        DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, entry.key, DB_BIND_STATIC);
                                        DBBind(stmt, 3, DB_SQLTYPE_VARCHAR, entry.value, DB_BIND_STATIC);
                                     });
      if (!inserted)
         return false;
   }
   return true;
}

// The column numbers follow the SELECT in ReadAssetAttributeRows; a column inserted in the middle
// there shifts the ones after it here. Enum values are not part of this row and stay empty until
// ReadEnumValues adds them.
AssetAttribute DefinitionFromRow(db_result_t *rows, int row)
{
   AssetAttribute a;
   a.name = DBGetFieldAsString(rows, row, 0);
   a.displayName = DBGetFieldAsString(rows, row, 1);
   a.dataType = static_cast<AMDataType>(DBGetFieldUInt32(rows, row, 2));
   a.isMandatory = DBGetFieldInt32(rows, row, 3) != 0;
   a.isUnique = DBGetFieldInt32(rows, row, 4) != 0;
   a.isHidden = DBGetFieldInt32(rows, row, 5) != 0;
   SetAssetAttributeScript(&a, DBGetFieldAsString(rows, row, 6));
   a.rangeMin = DBGetFieldInt32(rows, row, 7);
   a.rangeMax = DBGetFieldInt32(rows, row, 8);
   a.systemType = static_cast<AMSystemType>(DBGetFieldUInt32(rows, row, 9));
   return a;
}

// The same prepared statement serves each enum attribute in turn, with only the name bound anew. A
// failed query gives false, while a query without rows gives true and leaves the set empty.
bool ReadEnumValues(db_statement_t *enumQuery, AssetAttribute *a)
{
   DBBind(enumQuery, 1, DB_SQLTYPE_VARCHAR, a->name.cstr(), DB_BIND_STATIC);
   db_result_t *values = DBSelectPrepared(enumQuery);
   if (values == nullptr)
      return false;
   for (int i = 0; i < DBGetNumRows(values); i++)
      a->enumValues.set(DBGetFieldAsString(values, i, 0), DBGetFieldAsString(values, i, 1));
   DBFreeResult(values);
   return true;
}
} // namespace

bool SaveAssetAttributeRows(const AssetAttribute &attribute)
{
   // The enum rows are written only if the definition row was, and a false from either step makes
   // the whole transaction fail.
   return DBRunInTransaction([&](db_handle_t *hdb) { return WriteDefinitionRow(hdb, attribute) && WriteEnumRows(hdb, attribute); });
}

bool DeleteAssetAttributeRows(const wchar_t *name)
{
   return DBRunInTransaction(
       [name](db_handle_t *hdb)
       {
          // The values that assets hold for the attribute go in the same transaction. Their copies
          // in memory are dropped separately, by AssetSchemaEdit::remove.
          return ExecuteQueryOnObject(hdb, name, L"DELETE FROM am_attributes WHERE attr_name=?") &&
                 ExecuteQueryOnObject(hdb, name, L"DELETE FROM am_enum_values WHERE attr_name=?") &&
                 ExecuteQueryOnObject(hdb, name, L"DELETE FROM asset_properties WHERE attr_name=?");
       });
}

// Hands each definition to the callback as it is read and returns false only if one of the two
// queries could not be set up. The callback runs while the database connection is still in use.
bool ReadAssetAttributeRows(const std::function<void(AssetAttribute &&)> &take)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *rows = DBSelect(hdb, L"SELECT attr_name,display_name,data_type,is_mandatory,is_unique,is_hidden,autofill_script,range_min,"
                                     L"range_max,sys_type FROM am_attributes");
   // The second query is prepared only if the first one succeeded, so a non-null statement stands
   // for both, and the return value relies on that.
   db_statement_t *enumQuery = (rows != nullptr) ? DBPrepare(hdb, L"SELECT value,display_name FROM am_enum_values WHERE attr_name=?") : nullptr;
   if (enumQuery != nullptr)
   {
      for (int i = 0; i < DBGetNumRows(rows); i++)
      {
         AssetAttribute attribute = DefinitionFromRow(rows, i);
         // An enum attribute whose values can't be read is left out, since with an empty set every
         // value would be rejected as invalid. The loop goes on with the next row, and the method
         // still returns true.
         if ((attribute.dataType != AMDataType::ENUM) || ReadEnumValues(enumQuery, &attribute))
            take(std::move(attribute));
      }
      // The statement and the result were made on this connection, so both are freed before it
      // goes back to the pool.
      DBFreeStatement(enumQuery);
   }
   if (rows != nullptr)
      DBFreeResult(rows);
   DBConnectionPoolReleaseConnection(hdb);
   return enumQuery != nullptr;
}
