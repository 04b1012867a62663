// The registry of geo areas and their stored form. A border is kept as
// "latitude/longitude" pairs joined by ";"; a pair that is not two whole
// numbers is passed over, so one damaged point does not lose the area.
#include "ovcore-config-tools.h"
#include "ovcore-config-tools-geo-areas.h"
#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-kernel-index.h"
#include "../kernel/pooled-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <jansson.h>

#include <cwchar>
#include <mutex>

// A client message carries at most this many points of an area.
#define MAX_GEO_AREA_MESSAGE_POINTS 2000
// Field ids of one area in the list message.
#define GEO_AREA_FIELD_BLOCK 4096

// Keeps geo areas in an in-memory index backed by the geo_areas table, and converts them between
// database rows, client messages and JSON. A change builds a new GeoArea, saves it, and only then
// puts it in the index and tells the observers, so a failed save leaves the registry as it was.
// Replacing the shared pointer lets a reader that already holds the old area finish with it. The
// observers are callbacks set from outside, guarded by their own lock, and a deletion also asks
// them about references.
static SharedPointerIndex<GeoArea> s_geoAreas;
static std::mutex s_observersLock;

// Made at first use: the layers above set it while the library loads,
// maybe before this file's own statics are made.
static GeoAreaObservers &ObserversSlot()
{
   static GeoAreaObservers observers;
   return observers;
}

// The whole text must be the number; an empty half reads as 0.
static bool ParseCoordinate(const wchar_t *text, double *value)
{
   wchar_t *end;
   *value = wcstod(text, &end);
   return *end == 0;
}

// Cuts the text up in place, so it needs a writable buffer. For "10.5/20;7;3/x" one point is kept,
// 10.5 and 20: the second item has no slash, and the third has a longitude that is not a number.
static void ParseBorder(wchar_t *text, ObjectArray<GeoLocation> *border)
{
   wchar_t *state;
   for (wchar_t *item = wcstok(text, L";", &state); item != nullptr; item = wcstok(nullptr, L";", &state))
   {
      wchar_t *separator = wcschr(item, L'/');
      if (separator == nullptr)
         continue;
      *separator = 0;
      double latitude, longitude;
      if (ParseCoordinate(item, &latitude) && ParseCoordinate(separator + 1, &longitude))
         border->add(new GeoLocation(GL_MANUAL, latitude, longitude, 0, 0));
   }
}

// Reads columns by position, so each query that feeds it must select id, name, comments and
// configuration in this order.
GeoArea::GeoArea(db_result_t *result, int row) : m_id(DBGetFieldUInt32(result, row, 0))
{
   DBGetField(result, row, 1, m_name, MAX_GEO_AREA_NAME);
   // With no buffer given, the text is allocated: the comments are freed by the destructor, the
   // configuration as soon as it is parsed.
   m_comments = DBGetField(result, row, 2, nullptr, 0);
   wchar_t *configuration = DBGetField(result, row, 3, nullptr, 0);
   if (configuration != nullptr)
   {
      ParseBorder(configuration, &m_border);
      MemFree(configuration);
   }
}

GeoArea::GeoArea(const OVCPMessage &request) : m_id(request.getFieldAsUInt32(VID_GEO_AREA_ID))
{
   // Id 0 asks for a new area. The id may still be 0 if none could be made, which the caller
   // checks before saving.
   if (m_id == 0)
      m_id = CreateUniqueId(IDG_GEO_AREAS);
   request.getFieldAsString(VID_NAME, m_name, MAX_GEO_AREA_NAME);
   m_comments = request.getFieldAsString(VID_COMMENTS);
   // A count beyond the points the message holds would make empty points
   // without end.
   int count = ReadListCount(request, VID_NUM_ELEMENTS);
   for (int i = 0; i < count; i++)
   {
      // Each point takes two fields, latitude then longitude: point 3 is at offsets 6 and 7 from
      // the list base.
      uint32_t fieldId = VID_LIST_BASE + 2 * static_cast<uint32_t>(i);
      if (!request.isFieldExist(fieldId))
         break;
      m_border.add(new GeoLocation(GL_MANUAL, request.getFieldAsDouble(fieldId), request.getFieldAsDouble(fieldId + 1), 0, 0));
   }
}

GeoArea::GeoArea(uint32_t id, json_t *document) : m_id((id != 0) ? id : CreateUniqueId(IDG_GEO_AREAS))
{
   // A missing name, or one that is not a string, leaves this empty name for the caller to refuse.
   m_name[0] = 0;
   const char *name = json_string_value(json_object_get(document, "name"));
   if (name != nullptr)
      utf8_to_wchar(name, -1, m_name, MAX_GEO_AREA_NAME);
   // Keeps the name terminated when the converted text fills the whole buffer.
   m_name[MAX_GEO_AREA_NAME - 1] = 0;
   wchar_t comments[256] = L"";
   const char *commentsText = json_string_value(json_object_get(document, "comments"));
   if (commentsText != nullptr)
      utf8_to_wchar(commentsText, -1, comments, 256);
   comments[255] = 0;
   m_comments = MemCopyStringW(comments);
   json_t *border = json_object_get(document, "border");
   // A document without a border array gives an area with no points.
   if (!json_is_array(border))
      return;
   for (size_t i = 0; i < json_array_size(border); i++)
   {
      json_t *point = json_array_get(border, i);
      json_t *latitude = json_object_get(point, "latitude");
      json_t *longitude = json_object_get(point, "longitude");
      // A point lacking either number is passed over. Whole numbers are accepted as well as
      // fractions.
      if (json_is_number(latitude) && json_is_number(longitude))
         m_border.add(new GeoLocation(GL_MANUAL, json_number_value(latitude), json_number_value(longitude), 0, 0));
   }
}

// The caller owns the returned object. The "_new" calls take over the reference they are given, so
// the points and the border array need no release here.
json_t *GeoArea::toJson() const
{
   json_t *border = json_array();
   for (const GeoLocation *point : m_border)
   {
      json_t *p = json_object();
      json_object_set_new(p, "latitude", json_real(point->getLatitude()));
      json_object_set_new(p, "longitude", json_real(point->getLongitude()));
      json_array_append_new(border, p);
   }
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(m_id));
   json_object_set_new(json, "name", json_string_w(m_name));
   json_object_set_new(json, "comments", json_string_w((m_comments != nullptr) ? m_comments : L""));
   json_object_set_new(json, "border", border);
   return json;
}

GeoArea::~GeoArea()
{
   MemFree(m_comments);
}

// Writes the form that ParseBorder reads back, such as "10.5/20;11/21" in structure; an area
// without points gives an empty text.
String GeoArea::getBorderAsString() const
{
   StringBuffer text;
   for (int i = 0; i < m_border.size(); i++)
   {
      if (i > 0)
         text.append(L';');
      text.append(m_border.get(i)->getLatitude());
      text.append(L'/');
      text.append(m_border.get(i)->getLongitude());
   }
   return text;
}

// Offsets from the base id are 0 for the id, 1 for the name, 2 for the comments and 3 for the
// point count, with the points from 10 on. The comments field is left out when there are none.
void GeoArea::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, m_id);
   msg->setField(baseId + 1, m_name);
   if (m_comments != nullptr)
      msg->setField(baseId + 2, m_comments);
   // The cap keeps an area within its block of the list message: 2000 points end at offset 10 + 2
   // * 1999 + 1 = 4009, below 4096. Raising it means enlarging the block too. The count also has
   // to fit 16 bits.
   int count = std::min(m_border.size(), MAX_GEO_AREA_MESSAGE_POINTS);
   msg->setField(baseId + 3, static_cast<int16_t>(count));
   for (int i = 0; i < count; i++)
   {
      uint32_t fieldId = baseId + 10 + 2 * static_cast<uint32_t>(i);
      msg->setField(fieldId, m_border.get(i)->getLatitude());
      msg->setField(fieldId + 1, m_border.get(i)->getLongitude());
   }
}

void SetGeoAreaObservers(GeoAreaObservers observers)
{
   std::lock_guard<std::mutex> guard(s_observersLock);
   ObserversSlot() = std::move(observers);
}

// Returns a copy, so the callbacks run without the lock held and may take their time or replace
// the observers themselves.
static GeoAreaObservers Observers()
{
   std::lock_guard<std::mutex> guard(s_observersLock);
   return ObserversSlot();
}

// False means that the query failed; an empty table loads successfully.
bool LoadGeoAreas()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT id,name,comments,configuration FROM geo_areas");
   bool loaded = (result != nullptr);
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int row = 0; row < count; row++)
      {
         auto area = std::make_shared<GeoArea>(result, row);
         s_geoAreas.put(area->getId(), area);
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return loaded;
}

std::shared_ptr<GeoArea> GetGeoArea(uint32_t id)
{
   return s_geoAreas.get(id);
}

void FillGeoAreasMessage(OVCPMessage *msg)
{
   uint32_t fieldId = VID_LIST_BASE;
   uint32_t count = 0;
   s_geoAreas.forEach(
       [&](GeoArea *area)
       {
          area->fillMessage(msg, fieldId);
          // The step is fixed whatever the number of points, so a reader finds area n at the list
          // base plus n blocks.
          fieldId += GEO_AREA_FIELD_BLOCK;
          count++;
          return EnumerationCallbackResult::CONTINUE;
       });
   // The count is known only after the walk, and so matches the areas actually written.
   msg->setField(VID_NUM_ELEMENTS, count);
}

static bool SaveGeoArea(const GeoArea &area)
{
   // The binds below follow this order, with the key as the last parameter; a new column needs its
   // place in both. The null ends the list.
   static const wchar_t *const columns[] = {L"name", L"comments", L"configuration", nullptr};
   PooledConnection hdb;
   DBStatementOwner statement = DBPrepareMerge(hdb, L"geo_areas", L"id", area.getId(), columns);
   bool saved = false;
   if (statement != nullptr)
   {
      // Held in a variable because its text is bound without a copy and must last until the
      // statement has run.
      String border = area.getBorderAsString();
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, area.getName(), DB_BIND_STATIC);
      DBBind(statement.get(), 2, DB_SQLTYPE_TEXT, area.getComments(), DB_BIND_STATIC);
      DBBind(statement.get(), 3, DB_SQLTYPE_TEXT, border.cstr(), DB_BIND_STATIC);
      DBBind(statement.get(), 4, DB_SQLTYPE_INTEGER, area.getId());
      saved = DBExecute(statement.get());
   }
   return saved;
}

static void NotifyChanged(const GeoArea &area)
{
   OVCPMessage update(CMD_GEO_AREA_UPDATE, 0);
   area.fillMessage(&update, VID_LIST_BASE);
   GeoAreaObservers observers = Observers();
   if (observers.changed)
      observers.changed(update);
}

uint32_t ModifyGeoAreaFromMessage(const OVCPMessage &request, uint32_t *id)
{
   uint32_t requestedId = request.getFieldAsUInt32(VID_GEO_AREA_ID);
   // A nonzero id must name an existing area; clients cannot choose the id of a new one.
   if ((requestedId != 0) && (s_geoAreas.get(requestedId) == nullptr))
      return RCC_INVALID_GEO_AREA_ID;
   auto area = std::make_shared<GeoArea>(request);
   if (area->getName()[0] == 0)
      return RCC_INVALID_GEO_AREA_NAME;
   // Saved before it is indexed, so a database failure leaves the previous area in force.
   if ((area->getId() == 0) || !SaveGeoArea(*area))
      return RCC_DB_FAILURE;
   s_geoAreas.put(area->getId(), area);
   *id = area->getId();
   NotifyChanged(*area);
   return RCC_SUCCESS;
}

// Null stands both for a failed query and for a missing row.
static std::shared_ptr<GeoArea> ReadGeoArea(uint32_t id)
{
   wchar_t query[128];
   swprintf(query, 128, L"SELECT id,name,comments,configuration FROM geo_areas WHERE id=%u", id);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, query);
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return nullptr;
   std::shared_ptr<GeoArea> area = (DBGetNumRows(result) > 0) ? std::make_shared<GeoArea>(result, 0) : nullptr;
   DBFreeResult(result);
   return area;
}

// A failed read-back indexes the area of the document, so that the
// registry holds what the database was just given.
uint32_t ModifyGeoArea(uint32_t id, json_t *document, uint32_t *newId)
{
   if ((id != 0) && (s_geoAreas.get(id) == nullptr))
      return RCC_INVALID_GEO_AREA_ID;
   // Checked before the area is built, so a document without a name does not use up a new id.
   const char *name = json_string_value(json_object_get(document, "name"));
   if ((name == nullptr) || (*name == 0))
      return RCC_INVALID_GEO_AREA_NAME;
   auto area = std::make_shared<GeoArea>(id, document);
   // The name is tested again in its converted form, which is the one that gets stored.
   if (area->getName()[0] == 0)
      return RCC_INVALID_GEO_AREA_NAME;
   if ((area->getId() == 0) || !SaveGeoArea(*area))
      return RCC_DB_FAILURE;
   // The area is read back so that the index holds it as the database returns it, the same form a
   // restart would load.
   std::shared_ptr<GeoArea> stored = ReadGeoArea(area->getId());
   if (stored == nullptr)
      stored = area;
   s_geoAreas.put(stored->getId(), stored);
   NotifyChanged(*stored);
   *newId = stored->getId();
   return RCC_SUCCESS;
}

json_t *GetGeoAreasAsJson()
{
   json_t *list = json_array();
   s_geoAreas.forEach(
       [list](GeoArea *area)
       {
          json_array_append_new(list, area->toJson());
          return EnumerationCallbackResult::CONTINUE;
       });
   return list;
}

// Null for an unknown id; otherwise the caller owns the object.
json_t *GetGeoAreaAsJson(uint32_t id)
{
   std::shared_ptr<GeoArea> area = s_geoAreas.get(id);
   return (area != nullptr) ? area->toJson() : nullptr;
}

uint32_t DeleteGeoArea(uint32_t id, bool force)
{
   // One copy serves the whole deletion, so the reference check and the later calls go to the same
   // set of observers.
   GeoAreaObservers observers = Observers();
   // Without force, a referenced area is refused; with no isReferenced callback set, nothing holds
   // the deletion back.
   if (!force && observers.isReferenced && observers.isReferenced(id))
      return RCC_GEO_AREA_IN_USE;

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool deleted = ExecuteQueryOnObject(hdb, id, L"DELETE FROM geo_areas WHERE id=?");
   DBConnectionPoolReleaseConnection(hdb);
   // Only an area that is gone is dropped from its targets: a refused delete
   // leaves them as they were.
   if (!deleted)
      return RCC_DB_FAILURE;
   // References are removed while the area is still in the index, and the deletion is announced
   // last, when lookups no longer find it.
   if (force && observers.removeReferences)
      observers.removeReferences(id);
   s_geoAreas.remove(id);
   if (observers.deleted)
      observers.deleted(id);
   return RCC_SUCCESS;
}
