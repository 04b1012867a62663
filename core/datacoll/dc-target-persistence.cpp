// A target's own row in dc_targets, and the per-object data tables of
// older layouts and of aggregates that the load finds beside it.
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-load-slots.h"
#include "target-optional-tables.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>

// Saving and loading mirror each other: the area list is kept as comma-separated text, which
// FormatGeoAreas writes and ParseGeoAreas reads back. Saving lets the base class go first and then
// writes the cleanup list and the class row, each just when its change flag is set. Loading reads
// the row, notes in the runtime flags which optional tables exist, and then loads the items,
// followed by their thresholds. This constant bounds the text in both directions.
static constexpr size_t GEO_AREAS_TEXT_SIZE = 2000;

// The order must match bind positions 1 to 3 in saveToDatabase; the null ends the list.
static const wchar_t *const s_dcTargetColumns[] = {L"geolocation_ctrl_mode", L"geo_areas", L"web_service_proxy", nullptr};

// Pieces that are not a whole decimal number, or are 0, are skipped.
static void ParseGeoAreas(wchar_t *text, IntegerArray<uint32_t> *areas)
{
   wchar_t *context = nullptr;
   // wcstok overwrites the commas, so text must be a buffer that may be changed. "5,x7,,0,12"
   // gives 5 and 12; empty pieces are skipped by wcstok itself.
   for (wchar_t *piece = wcstok(TrimW(text), L",", &context); piece != nullptr; piece = wcstok(nullptr, L",", &context))
   {
      wchar_t *end;
      unsigned long areaId = wcstoul(piece, &end, 10);
      if ((*end == 0) && (areaId != 0))
         areas->add(static_cast<uint32_t>(areaId));
   }
}

// The column holds 2000 characters; a longer list keeps the areas that fit
// whole, so that the row can still be written.
static String FormatGeoAreas(const IntegerArray<uint32_t> &areas)
{
   StringBuffer text;
   for (int i = 0; i < areas.size(); i++)
   {
      wchar_t area[16];
      swprintf(area, 16, (i > 0) ? L",%u" : L"%u", areas.get(i));
      // The text stays at 1999 characters or fewer, which with the terminator fits the buffer in
      // loadFromDatabase. At 1995 characters ",123" is still added, while ",12345" ends the list,
      // and the areas after it are dropped too.
      if (text.length() + wcslen(area) >= GEO_AREAS_TEXT_SIZE)
         break;
      text.append(area);
   }
   return String(text);
}

bool DataCollectionTarget::saveToDatabase(db_handle_t *hdb)
{
   if (!DataCollectionOwner::saveToDatabase(hdb))
      return false;
   if (isModified(CHANGE_DATA_COLLECTION) && !saveDCIListForCleanup(hdb))
      return false;
   if (!isModified(CHANGE_DC_TARGET))
      return true;
   return mergeClassRow(hdb, L"dc_targets", s_dcTargetColumns,
                        [this](db_statement_t *statement)
                        {
                           DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_geoLocationControlMode);
                           String areas = FormatGeoAreas(m_geoAreas);
                           // The areas string is gone when this callback returns, hence the
                           // transient binding.
                           DBBind(statement, 2, DB_SQLTYPE_VARCHAR, areas.cstr(), DB_BIND_TRANSIENT);
                           DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_webServiceProxy);
                        });
}

// For object 57 the first format gives idata_v5_57. A foundMessage receives the object's name and
// identifier, in that order; with null the table is flagged without a log entry.
const TargetOptionalTable g_targetOptionalTables[4] = {
   {L"idata_v5_%u", ODF_HAS_IDATA_V5_TABLE, L"DataCollectionTarget::loadFromDatabase(%ls [%u]): Found idata_v5 table"},
   {L"tdata_v5_%u", ODF_HAS_TDATA_V5_TABLE, L"DataCollectionTarget::loadFromDatabase(%ls [%u]): Found tdata_v5 table"},
   {L"idata_1h_%u", ODF_HAS_IDATA_1H_TABLE, nullptr},
   {L"idata_1d_%u", ODF_HAS_IDATA_1D_TABLE, nullptr}};

bool DataCollectionTarget::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   bool loaded = loadCachedRows(hdb, preparedStatements, LOAD_SLOT_DC_TARGET,
                                L"SELECT geolocation_ctrl_mode,geo_areas,web_service_proxy FROM dc_targets WHERE id=?",
                                [this](db_result_t *result, int row)
                                {
                                   m_geoLocationControlMode = DBGetFieldInt32(result, row, 0);
                                   wchar_t areas[GEO_AREAS_TEXT_SIZE] = L"";
                                   DBGetField(result, row, 1, areas, GEO_AREAS_TEXT_SIZE);
                                   // Cleared first, so that loading into an object that already
                                   // has areas does not list them twice.
                                   m_geoAreas.clear();
                                   ParseGeoAreas(areas, &m_geoAreas);
                                   m_webServiceProxy = DBGetFieldUInt32(result, row, 2);
                                });
   if (!loaded)
      return false;

   // The existence checks use a pooled connection, which goes back before the items are loaded
   // through hdb. A return from inside the loop would leave it taken.
   db_handle_t *pooled = DBConnectionPoolAcquireConnection();
   for (const TargetOptionalTable &table : g_targetOptionalTables)
   {
      wchar_t tableName[64];
      swprintf(tableName, 64, table.nameFormat, objectId);
      if (DBIsTableExist(pooled, tableName) != 1)
         continue;
      m_runtimeFlags |= table.runtimeFlag;
      if (table.foundMessage != nullptr)
         ovlog_debug_tag(L"dc.v5migrate", 6, table.foundMessage, name, objectId);
   }
   DBConnectionPoolReleaseConnection(pooled);
   loadDCIListForCleanup(hdb, preparedStatements);
   loadItemsFromDB(hdb, preparedStatements);
   return loadItemThresholds(hdb, preparedStatements);
}
