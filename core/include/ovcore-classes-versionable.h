// The version number an object keeps of its own (templates count their
// item and policy changes with it), stored in "versionable_object", one row
// per owner.
//
// Ownership: lives inside its owner, which it does not own.
//
// Thread-safety: the owner calls the persistence, message and import
// operations under its own mutex; the counter itself may be raised from
// any thread.
#pragma once

#include <atomic>
#include <cstdint>

class ConfigEntry;
class NetObj;
class OVCPMessage;
struct db_handle_t;
typedef struct json_t json_t;

class VersionableObject
{
 public:
   explicit VersionableObject(NetObj *owner) : m_owner(owner) {}
   VersionableObject(const VersionableObject &) = delete;
   VersionableObject &operator=(const VersionableObject &) = delete;

   uint32_t getVersion() const { return m_version.load(); }
   void incrementVersion() { m_version.fetch_add(1); }

   void fillMessage(OVCPMessage *msg) const;
   bool saveToDatabase(db_handle_t *hdb) const;
   bool deleteFromDatabase(db_handle_t *hdb) const;
   // The row of object id; version 0 when there is none, false only when
   // the select fails.
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id);
   // Both keep the version they have when the import names none.
   void updateFromImport(ConfigEntry *config);
   void updateFromImport(json_t *data);
   void toJson(json_t *json) const;

 private:
   NetObj *m_owner;
   std::atomic<uint32_t> m_version{0};
};
