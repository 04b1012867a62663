// Reading the common part of an object. The load hands every object the
// same cache of prepared statements, so each query is prepared once per load.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-load-slots.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovtext.h>

#include <functional>

// The query text is used only when the slot is empty; afterwards the slot alone decides which
// statement runs. Each slot must therefore belong to one query, and the cache to one connection. A
// failed prepare leaves the slot null, so the next object tries again.
db_statement_t *NetObj::cachedStatement(db_handle_t *hdb, db_statement_t **preparedStatements, int slot, const wchar_t *query)
{
   if (preparedStatements[slot] == nullptr)
      preparedStatements[slot] = DBPrepare(hdb, query, true);
   return preparedStatements[slot];
}

// The query must have a single parameter, the object's id. Returns null when the statement can't
// be prepared or the select fails; otherwise the caller receives a result, possibly without rows,
// and has to free it or pass it on.
db_result_t *NetObj::selectCached(db_handle_t *hdb, db_statement_t **preparedStatements, int slot, const wchar_t *query) const
{
   db_statement_t *statement = cachedStatement(hdb, preparedStatements, slot, query);
   if (statement == nullptr)
      return nullptr;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
   return DBSelectPrepared(statement);
}

// Serves the tables that hold any number of rows per object. The callback gets the result and a
// row index and appends to a member, so for an object without rows it has nothing to do and the
// lists that are allocated on demand stay null.
bool NetObj::loadCachedRows(db_handle_t *hdb, db_statement_t **preparedStatements, int slot, const wchar_t *query,
                            const std::function<void(db_result_t *, int)> &readRow)
{
   return DBReadRows(selectCached(hdb, preparedStatements, slot, query), readRow);
}

// Pairs of hexadecimal digits; values beyond the text take missingValue.
static void DecodeStatusBytes(const wchar_t *text, int32_t values[4], int32_t missingValue)
{
   // Each value needs both of its digits. With missingValue 50, "0A14" gives 10, 20, 50, 50, and
   // "0A1" gives 10, 50, 50, 50, because a lone last digit is ignored. Empty text gives
   // missingValue four times, and digits after the eighth are not read.
   size_t length = wcslen(text);
   for (size_t i = 0; i < 4; i++)
   {
      if (length < i * 2 + 2)
      {
         values[i] = missingValue;
         continue;
      }
      // Copied out with a terminator so that wcstol stops after two digits instead of running on
      // through the rest of the text.
      wchar_t digits[3] = {text[i * 2], text[i * 2 + 1], 0};
      values[i] = static_cast<int32_t>(wcstol(digits, nullptr, 16));
   }
}

// A postal address part of at most size - 1 characters.
static String AddressPart(db_result_t *result, int column, size_t size)
{
   wchar_t buffer[256];
   // The smaller of the two sizes is used, so a size above 256 can't write past the buffer.
   DBGetField(result, 0, column, buffer, std::min(size, sizeof(buffer) / sizeof(wchar_t)));
   return String(buffer);
}

// Reads columns 13 to 17 of the query in loadCommonProperties. When the type says that no location
// is set, the other four columns are ignored and a default location is returned.
static GeoLocation ReadGeoLocation(db_result_t *result)
{
   int32_t type = DBGetFieldInt32(result, 0, 13);
   if (type == GL_UNSET)
      return GeoLocation();
   wchar_t latitude[32], longitude[32];
   DBGetField(result, 0, 14, latitude, 32);
   DBGetField(result, 0, 15, longitude, 32);
   // The coordinates are fetched as text and parsed here; text that does not begin with a number
   // gives 0.
   return GeoLocation(type, wcstod(latitude, nullptr), wcstod(longitude, nullptr), DBGetFieldInt32(result, 0, 16),
                      static_cast<time_t>(DBGetFieldUInt32(result, 0, 17)));
}

// Expects at least one row and reads row 0 only. Columns are addressed by position, so the numbers
// here and in ReadGeoLocation must follow the SELECT list in loadCommonProperties: a column
// inserted in the middle shifts every number after it, while one added at the end, after ai_hint,
// disturbs none.
void NetObj::readProperties(db_result_t *result)
{
   wchar_t text[16];
   DBGetField(result, 0, 0, name, NAME_SIZE);
   m_status = DBGetFieldInt32(result, 0, 1);
   // The saved copy starts equal to the loaded value, since at this point the object and its row
   // agree. The same holds for m_savedState below.
   m_savedStatus = m_status;
   m_isDeleted = DBGetFieldInt32(result, 0, 2) != 0;
   m_inheritAccessRights = DBGetFieldInt32(result, 0, 3) != 0;
   // Read as unsigned, so that a time after January 2038, above 2147483647, does not turn negative
   // on the way to time_t.
   m_lastModified = static_cast<time_t>(DBGetFieldUInt32(result, 0, 4));
   m_statusCalcAlg = DBGetFieldInt32(result, 0, 5);
   m_statusPropAlg = DBGetFieldInt32(result, 0, 6);
   m_fixedStatus = DBGetFieldInt32(result, 0, 7);
   m_statusShift = DBGetFieldInt32(result, 0, 8);
   // Text of eight digits fits the buffer with room to spare. A translation missing from the text
   // becomes 1, a threshold missing from the text further down becomes 50.
   DecodeStatusBytes(DBGetField(result, 0, 9, text, 16), m_statusTranslation, 1);
   m_statusSingleThreshold = DBGetFieldInt32(result, 0, 10);
   DecodeStatusBytes(DBGetField(result, 0, 11, text, 16), m_statusThresholds, 50);
   m_comments = DBGetFieldAsSharedString(result, 0, 12);
   m_geoLocation = ReadGeoLocation(result);
   guid = DBGetFieldGUID(result, 0, 18);
   m_mapImage = DBGetFieldGUID(result, 0, 19);
   m_drillDownObjectId = DBGetFieldUInt32(result, 0, 20);
   // The sizes count the terminator: the street address may have 255 characters, the postcode 31
   // and the other parts 63.
   m_postalAddress = PostalAddress(AddressPart(result, 21, 64), AddressPart(result, 22, 64), AddressPart(result, 23, 64),
                                   AddressPart(result, 24, 64), AddressPart(result, 25, 256), AddressPart(result, 26, 32));
   m_maintenanceEventId = DBGetFieldUInt64(result, 0, 27);
   m_stateBeforeMaintenance = DBGetFieldUInt32(result, 0, 28);
   m_maintenanceInitiator = DBGetFieldUInt32(result, 0, 29);
   m_state = DBGetFieldUInt32(result, 0, 30);
   m_savedState = m_state;
   // Runtime flags have no column in the query; they begin at zero with each load.
   m_runtimeFlags = 0;
   m_flags = DBGetFieldUInt32(result, 0, 31);
   m_creationTime = static_cast<time_t>(DBGetFieldUInt32(result, 0, 32));
   m_alias = DBGetFieldAsSharedString(result, 0, 33);
   m_nameOnMap = DBGetFieldAsSharedString(result, 0, 34);
   m_categoryId = DBGetFieldUInt32(result, 0, 35);
   m_commentsSource = DBGetFieldAsSharedString(result, 0, 36);
   m_assetId = DBGetFieldUInt32(result, 0, 37);
   m_isHidden = DBGetFieldInt32(result, 0, 38) != 0;
   m_aiHint = DBGetFieldAsSharedString(result, 0, 39);
}

// Loads the main row first, then the custom attributes, then the lists, and stops at the first
// failure. A false return can leave the object partly filled, so the caller should not use it as
// loaded. With ignoreEmptyResults a missing row is no failure: the object keeps the property
// values it already has. The access list is not read here; loadACLFromDB does that.
bool NetObj::loadCommonProperties(db_handle_t *hdb, db_statement_t **preparedStatements, bool ignoreEmptyResults)
{
   m_storedChildIds.forget();
   bool success = false;
   // The order of these columns is what readProperties and ReadGeoLocation rely on: name is column
   // 0, location_type 13, guid 18 and ai_hint 39.
   db_result_t *result = selectCached(
      hdb, preparedStatements, LOAD_SLOT_PROPERTIES,
      L"SELECT name,status,is_deleted,inherit_access_rights,last_modified,status_calc_alg,status_prop_alg,status_fixed_val,status_shift,"
      L"status_translation,status_single_threshold,status_thresholds,comments,location_type,latitude,longitude,location_accuracy,"
      L"location_timestamp,guid,map_image,drilldown_object_id,country,region,city,district,street_address,postcode,maint_event_id,"
      L"state_before_maint,maint_initiator,state,flags,creation_time,alias,name_on_map,category,comments_source,asset_id,is_hidden,"
      L"ai_hint FROM object_properties WHERE object_id=?");
   if (result != nullptr)
   {
      if (DBGetNumRows(result) > 0)
      {
         readProperties(result);
         success = true;
      }
      else if (ignoreEmptyResults)
      {
         // The bit is set directly because setModified returns at once while objects are loading.
         // It makes the next save write the properties whose row was missing.
         m_modified.fetch_or(CHANGE_PROPERTIES);
         m_lastModified = time(nullptr);
         success = true;
      }
      DBFreeResult(result);
   }

   if (success)
   {
      result = selectCustomAttributes(hdb, preparedStatements);
      // Null means that the query failed; an object without custom attributes still gets a result,
      // with no rows, and goes on loading.
      success = (result != nullptr);
      if (success)
      {
         setCustomAttributesFromDatabase(result);
         DBFreeResult(result);
      }
   }
   // The operators stop at the first false, so after a failure no further query is run. Polling
   // state comes last and only for objects that have it.
   success = success && loadDashboards(hdb, preparedStatements) && loadUrls(hdb, preparedStatements) && loadTrustedObjects(hdb) &&
             loadResponsibleUsers(hdb, preparedStatements) && loadPortStopListFromDB(hdb, preparedStatements) &&
             ((m_pollable == nullptr) || m_pollable->loadFromDatabase(hdb, id));

   if (!success)
      ovlog_write_tag(OVLOG_ERROR, L"obj.init", L"NetObj::loadCommonProperties() failed for %ls object %ls [%u]", getObjectClassNameW(),
                      name, id);
   return success;
}

db_result_t *NetObj::selectCustomAttributes(db_handle_t *hdb, db_statement_t **preparedStatements) const
{
   return selectCached(hdb, preparedStatements, LOAD_SLOT_CUSTOM_ATTRIBUTES,
                       L"SELECT attr_name,attr_value,flags FROM object_custom_attributes WHERE object_id=?");
}

// Appends to m_dashboards, which exists in every object; no rows simply leave it without
// additions.
bool NetObj::loadDashboards(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return loadCachedRows(hdb, preparedStatements, LOAD_SLOT_DASHBOARDS, L"SELECT dashboard_id FROM dashboard_associations WHERE object_id=?",
                         [this](db_result_t *result, int row) { m_dashboards.add(DBGetFieldUInt32(result, row, 0)); });
}

bool NetObj::loadUrls(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return loadCachedRows(hdb, preparedStatements, LOAD_SLOT_URLS, L"SELECT url_id,url,description FROM object_urls WHERE object_id=?",
                         [this](db_result_t *result, int row) { m_urls.add(new ObjectUrl(result, row)); });
}

// Runs a plain query with the id written into it, so it takes no statement cache and uses no slot.
// The longest id has 10 digits, which keeps the text well within 128 characters. A failed query
// returns false; a query without rows returns true.
bool NetObj::loadTrustedObjects(db_handle_t *hdb)
{
   wchar_t query[128];
   swprintf(query, 128, L"SELECT trusted_object_id FROM trusted_objects WHERE object_id=%u", id);
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   // The list is allocated only when there are rows; addPropertiesToJson writes the null pointer
   // as an empty array.
   if (count > 0)
   {
      m_trustedObjects = new IntegerArray<uint32_t>(count, 16);
      for (int i = 0; i < count; i++)
         m_trustedObjects->add(DBGetFieldUInt32(result, i, 0));
   }
   DBFreeResult(result);
   return true;
}

// The list exists only when the object has rows.
bool NetObj::loadResponsibleUsers(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return loadCachedRows(hdb, preparedStatements, LOAD_SLOT_RESPONSIBLE_USERS, L"SELECT user_id,tag FROM responsible_users WHERE object_id=?",
                         [this](db_result_t *result, int row)
                         {
                            // Created at the first row and reused for the later ones.
                            // responsibleUsersToJson treats a null list as an empty one.
                            if (m_responsibleUsers == nullptr)
                               m_responsibleUsers = new StructArray<ResponsibleUser>();
                            // The entry is added first and then filled in place; the tag holds up
                            // to 31 characters and its terminator.
                            ResponsibleUser *user = m_responsibleUsers->addPlaceholder();
                            user->userId = DBGetFieldUInt32(result, row, 0);
                            DBGetField(result, row, 1, user->tag, 32);
                         });
}

// The rows are sorted by id, unlike those of the other lists here, so the entries keep the same
// order from one load to the next. As with the responsible users, the list stays null when there
// are no rows.
bool NetObj::loadPortStopListFromDB(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return loadCachedRows(hdb, preparedStatements, LOAD_SLOT_PORT_STOP_LIST, L"SELECT port,protocol FROM port_stop_list WHERE object_id=? ORDER BY id",
                         [this](db_result_t *result, int row)
                         {
                            if (m_portStopList == nullptr)
                               m_portStopList = new StructArray<PortStopEntry>();
                            // Room for one character and the terminator: only the first character
                            // of the column is kept, and an empty column gives a zero character.
                            char protocol[2];
                            DBGetFieldA(result, row, 1, protocol, 2);
                            PortStopEntry *entry = m_portStopList->addPlaceholder();
                            entry->port = static_cast<uint16_t>(DBGetFieldUInt32(result, row, 0));
                            entry->protocol = protocol[0];
                         });
}

// Called apart from loadCommonProperties, with the same statement cache. It adds to m_accessList
// one element per row, with the rights read as 64 bits so that the upper ones are not lost.
bool NetObj::loadACLFromDB(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   return loadCachedRows(hdb, preparedStatements, LOAD_SLOT_ACCESS_LIST, L"SELECT user_id,access_rights FROM acl WHERE object_id=?",
                         [this](db_result_t *result, int row)
                         { m_accessList.addElement(DBGetFieldUInt32(result, row, 0), DBGetFieldUInt64(result, row, 1), false); });
}
