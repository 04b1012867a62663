// Writing the common part of an object. Each part rewrites its rows (delete,
// then insert) only when its change bit is set; the caller's transaction
// makes the save all or nothing.
#include "ovcore-kernel-db-merge.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"

#include <ovdb.h>
#include <ovcore-objects-module-data.h>

#include <functional>
#include <vector>

// Writes an object's common data through a chain of part savers that stops at the first failure; a
// part whose change bit is clear counts as success. List parts delete the object's rows, then hand
// insertRows a row count and a callback that binds the parameters from the second on. The single
// properties row goes through a merge statement instead, filled by bindProperties. saveRuntimeData
// is a separate, lighter path: it updates status and state when they differ from the pair last
// taken as stored, then lets the module records save their runtime data.
bool NetObj::saveToDatabase(db_handle_t *hdb)
{
   return saveCustomAttributes(hdb) && saveACLToDB(hdb) && saveResponsibleUsers(hdb) && savePortStopList(hdb) && saveProperties(hdb) &&
          saveDashboards(hdb) && saveUrls(hdb) && saveTrustedObjects(hdb) && saveModuleData(hdb) && savePollTimes(hdb);
}

bool NetObj::savePollTimes(db_handle_t *hdb)
{
   // True without any write for an object that has no pollable part or whose poll data is
   // unchanged.
   return (m_pollable == nullptr) || !isModified(CHANGE_POLL_DATA) || m_pollable->saveToDatabase(hdb);
}

// Inherited values that the object does not redefine belong to their
// origin's rows.
static bool IsStoredWithObject(const CustomAttribute &attribute)
{
   // An own attribute is stored; an inherited one is skipped unless redefined here, in which case
   // the local value gets its row.
   return !attribute.isInherited() || attribute.isRedefined();
}

bool NetObj::saveCustomAttributes(db_handle_t *hdb)
{
   if (!isModified(CHANGE_CUSTOM_ATTRIBUTES))
      return true;
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM object_custom_attributes WHERE object_id=?"))
      return false;

   // Held until insertRows returns: stored keeps pointers to the live attributes, and the static
   // binds point at their text.
   LightLockGuard lock(customAttributeLock);
   // The filtered list is made first because insertRows takes a row count and the callback finds
   // its row by index.
   std::vector<KeyValuePair<CustomAttribute>> stored;
   for (KeyValuePair<CustomAttribute> attribute : customAttributes)
      if (IsStoredWithObject(*attribute.value))
         stored.push_back(attribute);
   return insertRows(hdb, L"INSERT INTO object_custom_attributes (object_id,attr_name,attr_value,flags) VALUES (?,?,?,?)",
                     static_cast<int>(stored.size()),
                     [&stored](db_statement_t *statement, int i)
                     {
                        DBBind(statement, 2, DB_SQLTYPE_VARCHAR, stored[i].key, DB_BIND_STATIC);
                        DBBind(statement, 3, DB_SQLTYPE_TEXT, stored[i].value->value.cstr(), DB_BIND_STATIC);
                        DBBind(statement, 4, DB_SQLTYPE_INTEGER, stored[i].value->flags);
                     });
}

static void CollectAccessListElement(uint32_t userId, uint64_t rights, void *context)
{
   static_cast<std::vector<AccessListElement> *>(context)->push_back(AccessListElement{userId, rights});
}

bool NetObj::saveACLToDB(db_handle_t *hdb)
{
   if (!isModified(CHANGE_ACCESS_LIST))
      return true;
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM acl WHERE object_id=?"))
      return false;
   // Gathered into a vector because the access list hands out its elements through a callback,
   // while insertRows wants a count and access by index.
   std::vector<AccessListElement> elements;
   m_accessList.enumerateElements(CollectAccessListElement, &elements);
   return insertRows(hdb, L"INSERT INTO acl (object_id,user_id,access_rights) VALUES (?,?,?)", static_cast<int>(elements.size()),
                     [&elements](db_statement_t *statement, int i)
                     {
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, elements[i].userId);
                        DBBind(statement, 3, DB_SQLTYPE_BIGINT, elements[i].rights);
                     });
}

bool NetObj::saveResponsibleUsers(db_handle_t *hdb)
{
   if (!isModified(CHANGE_RESPONSIBLE_USERS))
      return true;
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM responsible_users WHERE object_id=?"))
      return false;

   LockGuard lock(m_responsibleUsersLock);
   // A null list counts as 0 rows, so the callback, which dereferences the list, has no row to
   // bind and the delete alone takes effect.
   return insertRows(hdb, L"INSERT INTO responsible_users (object_id,user_id,tag) VALUES (?,?,?)",
                     (m_responsibleUsers != nullptr) ? m_responsibleUsers->size() : 0,
                     [this](db_statement_t *statement, int i)
                     {
                        const ResponsibleUser *user = m_responsibleUsers->get(i);
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, user->userId);
                        DBBind(statement, 3, DB_SQLTYPE_VARCHAR, user->tag, DB_BIND_STATIC);
                     });
}

bool NetObj::savePortStopList(db_handle_t *hdb)
{
   if (!isModified(CHANGE_PORT_STOP_LIST))
      return true;
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM port_stop_list WHERE object_id=?"))
      return false;

   LockGuard lock(m_portStopListLock);
   return insertRows(hdb, L"INSERT INTO port_stop_list (object_id,id,port,protocol) VALUES (?,?,?,?)",
                     (m_portStopList != nullptr) ? m_portStopList->size() : 0,
                     [this](db_statement_t *statement, int i)
                     {
                        const PortStopEntry *entry = m_portStopList->get(i);
                        // The protocol letter becomes a one-character string in a local array. The
                        // array is gone when the callback returns, hence the transient bind; the
                        // user tags above are static because their list outlives the insert.
                        wchar_t protocol[2] = {static_cast<wchar_t>(entry->protocol), 0};
                        // The row id is the list position, numbered afresh from 0 whenever the
                        // list is saved.
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(i));
                        DBBind(statement, 3, DB_SQLTYPE_INTEGER, static_cast<int32_t>(entry->port));
                        DBBind(statement, 4, DB_SQLTYPE_VARCHAR, protocol, DB_BIND_TRANSIENT);
                     });
}

// Four status values as pairs of hexadecimal digits of their low bytes.
static void EncodeStatusBytes(const int32_t values[4], wchar_t *text)
{
   // Needs room for 9 characters, eight digits and the terminator. {0, 1, 2, 255} gives 000102FF;
   // higher bits are dropped, so 300 (0x12C) is written as 2C.
   swprintf(text, 9, L"%02X%02X%02X%02X", values[0] & 0xFF, values[1] & 0xFF, values[2] & 0xFF, values[3] & 0xFF);
}

// The order sets the parameter numbers in bindProperties: the entry at index n is parameter n + 1,
// so comments at index 12 is bound as 13. The 40 columns are followed by the object id as 41. A
// column inserted in the middle means renumbering the binds after it, and one added at the end
// still moves the id. The null closes the list.
static const wchar_t *const s_propertyColumns[] = {
   L"name", L"status", L"is_deleted", L"inherit_access_rights", L"last_modified", L"status_calc_alg", L"status_prop_alg",
   L"status_fixed_val", L"status_shift", L"status_translation", L"status_single_threshold", L"status_thresholds", L"comments",
   L"location_type", L"latitude", L"longitude", L"location_accuracy", L"location_timestamp", L"guid", L"map_image",
   L"drilldown_object_id", L"country", L"region", L"city", L"district", L"street_address", L"postcode", L"maint_event_id",
   L"state_before_maint", L"state", L"flags", L"creation_time", L"maint_initiator", L"alias", L"name_on_map", L"category",
   L"comments_source", L"asset_id", L"is_hidden", L"ai_hint", nullptr};

static constexpr int AI_HINT_MAX_LENGTH = 2000;

// Called with m_mutex held; texts are converted as they are bound.
void NetObj::bindProperties(db_statement_t *statement) const
{
   wchar_t translation[9], thresholds[9], latitude[32], longitude[32];
   EncodeStatusBytes(m_statusTranslation, translation);
   EncodeStatusBytes(m_statusThresholds, thresholds);
   // Coordinates are stored as text with six decimals, the default precision of %f.
   swprintf(latitude, 32, L"%f", m_geoLocation.getLatitude());
   swprintf(longitude, 32, L"%f", m_geoLocation.getLongitude());

   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_status);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_isDeleted ? 1 : 0);
   DBBind(statement, 4, DB_SQLTYPE_INTEGER, m_inheritAccessRights ? 1 : 0);
   // An unsigned 32-bit time can exceed the range of a signed 32-bit integer, hence the BIGINT
   // bind; the same holds for the location and creation times below.
   DBBind(statement, 5, DB_SQLTYPE_BIGINT, static_cast<uint32_t>(m_lastModified.load()));
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_statusCalcAlg);
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, m_statusPropAlg);
   DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_fixedStatus);
   DBBind(statement, 9, DB_SQLTYPE_INTEGER, m_statusShift);
   DBBind(statement, 10, DB_SQLTYPE_VARCHAR, translation, DB_BIND_STATIC);
   DBBind(statement, 11, DB_SQLTYPE_INTEGER, m_statusSingleThreshold);
   DBBind(statement, 12, DB_SQLTYPE_VARCHAR, thresholds, DB_BIND_STATIC);
   DBBind(statement, 13, DB_SQLTYPE_TEXT, m_comments.cstr(), DB_BIND_STATIC);
   DBBind(statement, 14, DB_SQLTYPE_INTEGER, m_geoLocation.getType());
   DBBind(statement, 15, DB_SQLTYPE_VARCHAR, latitude, DB_BIND_STATIC);
   DBBind(statement, 16, DB_SQLTYPE_VARCHAR, longitude, DB_BIND_STATIC);
   DBBind(statement, 17, DB_SQLTYPE_INTEGER, m_geoLocation.getAccuracy());
   DBBind(statement, 18, DB_SQLTYPE_BIGINT, static_cast<uint32_t>(m_geoLocation.getTimestamp()));
   DBBind(statement, 19, DB_SQLTYPE_VARCHAR, guid);
   DBBind(statement, 20, DB_SQLTYPE_VARCHAR, m_mapImage);
   DBBind(statement, 21, DB_SQLTYPE_INTEGER, m_drillDownObjectId);
   DBBind(statement, 22, DB_SQLTYPE_VARCHAR, m_postalAddress.getCountry().cstr(), DB_BIND_STATIC);
   DBBind(statement, 23, DB_SQLTYPE_VARCHAR, m_postalAddress.getRegion().cstr(), DB_BIND_STATIC);
   DBBind(statement, 24, DB_SQLTYPE_VARCHAR, m_postalAddress.getCity().cstr(), DB_BIND_STATIC);
   DBBind(statement, 25, DB_SQLTYPE_VARCHAR, m_postalAddress.getDistrict().cstr(), DB_BIND_STATIC);
   DBBind(statement, 26, DB_SQLTYPE_VARCHAR, m_postalAddress.getStreetAddress().cstr(), DB_BIND_STATIC);
   DBBind(statement, 27, DB_SQLTYPE_VARCHAR, m_postalAddress.getPostcode().cstr(), DB_BIND_STATIC);
   DBBind(statement, 28, DB_SQLTYPE_BIGINT, m_maintenanceEventId);
   DBBind(statement, 29, DB_SQLTYPE_BIGINT, m_stateBeforeMaintenance);
   DBBind(statement, 30, DB_SQLTYPE_BIGINT, m_state);
   DBBind(statement, 31, DB_SQLTYPE_BIGINT, m_flags);
   DBBind(statement, 32, DB_SQLTYPE_BIGINT, static_cast<uint32_t>(m_creationTime));
   DBBind(statement, 33, DB_SQLTYPE_INTEGER, m_maintenanceInitiator);
   // load() yields a temporary that ends with this statement, so its text is bound as transient,
   // unlike the members around it.
   DBBind(statement, 34, DB_SQLTYPE_VARCHAR, m_alias.load().cstr(), DB_BIND_TRANSIENT);
   DBBind(statement, 35, DB_SQLTYPE_VARCHAR, m_nameOnMap.cstr(), DB_BIND_STATIC);
   DBBind(statement, 36, DB_SQLTYPE_INTEGER, m_categoryId);
   DBBind(statement, 37, DB_SQLTYPE_TEXT, m_commentsSource.cstr(), DB_BIND_STATIC);
   DBBind(statement, 38, DB_SQLTYPE_INTEGER, m_assetId);
   DBBind(statement, 39, DB_SQLTYPE_INTEGER, m_isHidden ? 1 : 0);
   DBBind(statement, 40, DB_SQLTYPE_VARCHAR, m_aiHint.cstr(), DB_BIND_STATIC, AI_HINT_MAX_LENGTH);
   DBBind(statement, 41, DB_SQLTYPE_INTEGER, id);
}

bool NetObj::saveProperties(db_handle_t *hdb)
{
   if (!isModified(CHANGE_PROPERTIES))
      return true;
   // A merge keyed by object_id serves a new row as well as an existing one, so this part has no
   // delete step.
   DBStatementOwner statement = DBPrepareMerge(hdb, L"object_properties", L"object_id", id, s_propertyColumns);
   if (statement == nullptr)
      return false;
   // Taken after the prepare and held over bind and execute, so the row shows one consistent state
   // of the fields.
   LockGuard lock(m_mutex);
   bindProperties(statement.get());
   bool success = DBExecute(statement.get());
   if (success)
   {
      m_savedStatus = m_status;
      m_savedState = m_state;
   }
   return success;
}

bool NetObj::saveDashboards(db_handle_t *hdb)
{
   if (!isModified(CHANGE_DASHBOARDS))
      return true;
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM dashboard_associations WHERE object_id=?"))
      return false;

   // The callback reads m_dashboards row by row, so the mutex spans the whole insert; otherwise
   // the size passed in could stop matching the list.
   LockGuard lock(m_mutex);
   return insertRows(hdb, L"INSERT INTO dashboard_associations (object_id,dashboard_id) VALUES (?,?)", m_dashboards.size(),
                     [this](db_statement_t *statement, int i) { DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_dashboards.get(i)); });
}

bool NetObj::saveUrls(db_handle_t *hdb)
{
   if (!isModified(CHANGE_URLS))
      return true;
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM object_urls WHERE object_id=?"))
      return false;

   // modifyFromMessageInternal clears and refills m_urls under the same mutex, so a half-built
   // list is not written.
   LockGuard lock(m_mutex);
   return insertRows(hdb, L"INSERT INTO object_urls (object_id,url_id,url,description) VALUES (?,?,?,?)", m_urls.size(),
                     [this](db_statement_t *statement, int i)
                     {
                        const ObjectUrl *url = m_urls.get(i);
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, url->getId());
                        DBBind(statement, 3, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(url->getUrl().c_str()), DB_BIND_STATIC);
                        DBBind(statement, 4, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(url->getDescription().c_str()),
                               DB_BIND_STATIC);
                     });
}

// The trusted list has no change bit of its own: its changes mark the
// properties.
bool NetObj::saveTrustedObjects(db_handle_t *hdb)
{
   // Shares its bit with saveProperties, so any property change also rewrites these rows, even
   // when the list itself is the same.
   if (!isModified(CHANGE_PROPERTIES))
      return true;
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM trusted_objects WHERE object_id=?"))
      return false;

   LockGuard lock(m_mutex);
   return insertRows(hdb, L"INSERT INTO trusted_objects (object_id,trusted_object_id) VALUES (?,?)",
                     (m_trustedObjects != nullptr) ? m_trustedObjects->size() : 0,
                     [this](db_statement_t *statement, int i) { DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_trustedObjects->get(i)); });
}

bool NetObj::saveModuleData(db_handle_t *hdb)
{
   if (!isModified(CHANGE_MODULE_DATA))
      return true;
   LockGuard lock(m_moduleDataLock);
   if (m_moduleData == nullptr)
      return true;
   // The first record that fails ends the loop and makes the whole save fail.
   for (KeyValuePair<ModuleData> record : *m_moduleData)
      if (!record.value->saveToDatabase(hdb, id))
         return false;
   return true;
}

// Looks at no change bits: status and state are compared with the saved pair instead. The module
// records get their turn even when that pair is unchanged, but not after a failed update.
bool NetObj::saveRuntimeData(db_handle_t *hdb)
{
   // The values are copied under the mutex and written after its release, so the database work
   // does not hold up other users of the object. The copies also ensure that the pair remembered
   // is the pair written.
   m_mutex.lock();
   bool changed = (m_status != m_savedStatus) || (m_state != m_savedState);
   int32_t status = m_status;
   uint32_t state = m_state;
   m_mutex.unlock();

   if (changed)
   {
      db_statement_t *statement = DBPrepareCached(hdb, L"UPDATE object_properties SET status=?,state=? WHERE object_id=?");
      if (statement == nullptr)
         return false;
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, status);
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, state);
      DBBind(statement, 3, DB_SQLTYPE_INTEGER, id);
      bool success = DBExecute(statement);
      DBFreeStatement(statement);
      if (!success)
         return false;
      // Taken as stored only with the commit: a batch rolled back writes them again.
      afterCommit(hdb,
                  [status, state](NetObj &object)
                  {
                     // Works with the captured copies, not the live fields. If the status was
                     // written as 1 and has since become 4, m_savedStatus becomes 1, and the next
                     // call sees the difference and writes the 4.
                     LockGuard lock(object.m_mutex);
                     object.m_savedStatus = status;
                     object.m_savedState = state;
                  });
   }

   LockGuard lock(m_moduleDataLock);
   bool success = true;
   // Unlike saveModuleData this goes on after a failure: the call stands left of the &&, so each
   // record is saved, and one false makes the result false.
   if (m_moduleData != nullptr)
      for (KeyValuePair<ModuleData> record : *m_moduleData)
         success = record.value->saveRuntimeData(hdb, id) && success;
   return success;
}
