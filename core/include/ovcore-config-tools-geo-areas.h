// Geo areas: named polygons on the earth's surface that data collection
// targets are kept inside or outside of. Loaded from table geo_areas at
// activation; a change is written to the table first and then replaces the
// area in memory.
//
// Thread-safety: any thread; an area handed out stays valid while held.
#pragma once

#include <ovarray.h>
#include <ovgeolocation.h>

#include <cstdint>
#include <functional>
#include <memory>

class OVCPMessage;
class String;
struct db_result_t;
typedef struct json_t json_t;

#define MAX_GEO_AREA_NAME 128

class GeoArea
{
 public:
   // From a row of "SELECT id,name,comments,configuration FROM geo_areas".
   GeoArea(db_result_t *result, int row);
   // From a client's change request; an id of 0 takes a new one at once.
   explicit GeoArea(const OVCPMessage &request);
   // From a JSON document ("name", "comments" cut to 255 characters,
   // "border" points with numeric "latitude" and "longitude"); an id of 0
   // takes a new one at once.
   GeoArea(uint32_t id, json_t *document);
   ~GeoArea();
   GeoArea(const GeoArea &) = delete;
   GeoArea &operator=(const GeoArea &) = delete;

   uint32_t getId() const { return m_id; }
   const wchar_t *getName() const { return m_name; }
   // Null when the area has none.
   const wchar_t *getComments() const { return m_comments; }
   const ObjectArray<GeoLocation> &getBorder() const { return m_border; }
   // "latitude/longitude" pairs joined by ";", as the table keeps them.
   String getBorderAsString() const;
   // The id, name, comments and at most 2000 points from field baseId on.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   // New for the caller: "id", "name", "comments" (empty without) and
   // "border" with every point.
   json_t *toJson() const;

 private:
   uint32_t m_id;
   wchar_t m_name[MAX_GEO_AREA_NAME];
   wchar_t *m_comments = nullptr;
   ObjectArray<GeoLocation> m_border{64, 64, Ownership::True};
};

// Null when no area has that identifier.
std::shared_ptr<GeoArea> GetGeoArea(uint32_t id);

// Every area, one block of 4096 field ids each from VID_LIST_BASE, and
// their number in VID_NUM_ELEMENTS.
void FillGeoAreasMessage(OVCPMessage *msg);
// Creates (id 0) or replaces an area from a client's request; the area's
// id goes to id. A non-zero id that names no area is refused with
// RCC_INVALID_GEO_AREA_ID: the id generator would hand it out again. A
// client result code.
uint32_t ModifyGeoAreaFromMessage(const OVCPMessage &request, uint32_t *id);
// The same from a JSON document; the stored row, read back, becomes the
// area (the area of the document when it cannot be read back).
uint32_t ModifyGeoArea(uint32_t id, json_t *document, uint32_t *newId);
// New JSON for the caller: every area in id order, or one area (null when
// none has the id).
json_t *GetGeoAreasAsJson();
json_t *GetGeoAreaAsJson(uint32_t id);
// An area that objects use is refused unless force, which takes it from
// them first. A client result code.
uint32_t DeleteGeoArea(uint32_t id, bool force);

// What the layers above this one do for the areas: whether an object uses
// an area, taking an area from every object, and telling the client
// sessions of a changed area (its message) or a deleted one (its id).
struct GeoAreaObservers
{
   std::function<bool(uint32_t areaId)> isReferenced;
   std::function<void(uint32_t areaId)> removeReferences;
   std::function<void(const OVCPMessage &update)> changed;
   std::function<void(uint32_t areaId)> deleted;
};
void SetGeoAreaObservers(GeoAreaObservers observers);
