// The radios of a node or an access point as rows of `radios`, replaced as a whole on save and
// read back in order on load.
#include "ovcore-classes-radios.h"
#include "ovcore-objects-netobj.h"

#include <ovdb.h>
#include <ovtext.h>

#include <cstring>

bool SaveRadioRows(db_handle_t *hdb, uint32_t ownerId, const StructArray<RadioInterfaceInfo> &radios)
{
   if (!ExecuteQueryOnObject(hdb, ownerId, L"DELETE FROM radios WHERE owner_id=?"))
      return false;
   return InsertRowsOf(hdb,
                       L"INSERT INTO radios (owner_id,radio_index,if_index,name,bssid,ssid,frequency,band,channel,power_dbm,power_mw) "
                       L"VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                       ownerId, radios.size(),
                       [&radios](db_statement_t *statement, int i)
                       {
                          const RadioInterfaceInfo *radio = radios.get(i);
                          wchar_t bssid[16];
                          BinToStrW(radio->bssid, sizeof(radio->bssid), bssid);
                          DBBind(statement, 2, DB_SQLTYPE_INTEGER, radio->index);
                          DBBind(statement, 3, DB_SQLTYPE_INTEGER, radio->ifIndex);
                          DBBind(statement, 4, DB_SQLTYPE_VARCHAR, radio->name, DB_BIND_STATIC);
                          DBBind(statement, 5, DB_SQLTYPE_VARCHAR, bssid, DB_BIND_TRANSIENT);
                          DBBind(statement, 6, DB_SQLTYPE_VARCHAR, radio->ssid, DB_BIND_STATIC);
                          DBBind(statement, 7, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(radio->frequency));
                          DBBind(statement, 8, DB_SQLTYPE_INTEGER, static_cast<int32_t>(radio->band));
                          DBBind(statement, 9, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(radio->channel));
                          DBBind(statement, 10, DB_SQLTYPE_INTEGER, radio->powerDBm);
                          DBBind(statement, 11, DB_SQLTYPE_INTEGER, radio->powerMW);
                       });
}

bool LoadRadioRows(db_handle_t *hdb, uint32_t ownerId, StructArray<RadioInterfaceInfo> *radios)
{
   db_result_t *result = SelectOnObject(
       hdb, ownerId, L"SELECT radio_index,if_index,name,bssid,ssid,frequency,band,channel,power_dbm,power_mw FROM radios WHERE owner_id=?");
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      RadioInterfaceInfo *radio = radios->addPlaceholder();
      memset(radio, 0, sizeof(RadioInterfaceInfo));
      wchar_t bssid[16];
      radio->index = DBGetFieldUInt32(result, row, 0);
      radio->ifIndex = DBGetFieldUInt32(result, row, 1);
      DBGetField(result, row, 2, radio->name, 64);
      StrToBinW(DBGetField(result, row, 3, bssid, 16), radio->bssid, sizeof(radio->bssid));
      DBGetField(result, row, 4, radio->ssid, 33);
      radio->frequency = static_cast<uint16_t>(DBGetFieldUInt32(result, row, 5));
      radio->band = static_cast<RadioBand>(DBGetFieldInt32(result, row, 6));
      radio->channel = static_cast<uint16_t>(DBGetFieldUInt32(result, row, 7));
      radio->powerDBm = DBGetFieldInt32(result, row, 8);
      radio->powerMW = DBGetFieldInt32(result, row, 9);
   }
   DBFreeResult(result);
   return true;
}
