// The port layout of a device model, looked up by its object identifier in `port_layouts`.
#include "ovcore-comm-device-context.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsnmp-oid.h>

bool LookupDevicePortLayout(const SNMP_ObjectId &objectId, NDD_MODULE_LAYOUT *layout)
{
   String oid = objectId.toString();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"SELECT numbering_scheme,row_count,layout_data FROM port_layouts WHERE device_oid=?");
   bool found = false;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, oid.cstr(), DB_BIND_STATIC);
      db_result_t *result = DBSelectPrepared(statement);
      if (result != nullptr)
      {
         found = (DBGetNumRows(result) > 0);
         if (found)
         {
            layout->numberingScheme = DBGetFieldInt32(result, 0, 0);
            layout->rows = DBGetFieldInt32(result, 0, 1);
            ovlog_debug(5, L"Successful port layout lookup for device %ls: scheme=%d rows=%d", oid.cstr(), layout->numberingScheme,
                        layout->rows);
         }
         DBFreeResult(result);
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return found;
}
