// The server object: the base of every monitored object (nodes, subnets,
// zones, templates, ...). This is the part the global indexes and the
// housekeeper rely on: identity (ID, GUID, name, class) and the per-object
// maintenance the housekeeper asks of every object.
//
// Thread-safety: identity is fixed at construction and read from any thread;
// objects are shared through std::shared_ptr, so one stays alive while any
// index entry or caller holds it.
#pragma once

#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>

struct db_handle_t;

// Object class codes.
#define OBJECT_GENERIC 0
#define OBJECT_SUBNET 1
#define OBJECT_NODE 2
#define OBJECT_INTERFACE 3
#define OBJECT_TEMPLATE 8
#define OBJECT_CLUSTER 14

class NetObj
{
 public:
   NetObj(uint32_t id, const uuid &guid, const wchar_t *name) : m_id(id), m_guid(guid), m_name(name) {}
   virtual ~NetObj() = default;
   NetObj(const NetObj &) = delete;
   NetObj &operator=(const NetObj &) = delete;

   uint32_t getId() const { return m_id; }
   const uuid &getGuid() const { return m_guid; }
   const wchar_t *getName() const { return m_name; }

   virtual int getObjectClass() const { return OBJECT_GENERIC; }
   // True for objects that own collected data.
   virtual bool isDataCollectionTarget() const { return false; }

   // Writes runtime state (status, poll times); objects without any write nothing.
   virtual bool saveRuntimeData(db_handle_t *hdb);
   // Deletes location history older than cutoff (seconds since 1970); objects
   // without a location history have nothing to delete.
   virtual void cleanGeoLocationHistoryTable(db_handle_t *hdb, int64_t cutoff);

 private:
   const uint32_t m_id;
   const uuid m_guid;
   const String m_name;
};
