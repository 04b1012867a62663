// One mapping table with its elements, in the forms it comes and goes in
// (client message, JSON, database rows), and the registry that the
// registry's operations, the configuration import and the script lookups
// share: the list and its writer-preferring lock.
#pragma once

#include <ovmutex.h>
#include <ovuuid.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class OVCPMessage;
class OVSL_VM;
class OVSL_Value;
typedef struct json_t json_t;
struct db_handle_t;

struct MappingTableElement
{
   std::wstring value;
   std::wstring description;
};

class MappingTable
{
 public:
   // A null GUID in the message becomes a new one; the id stays 0.
   static std::unique_ptr<MappingTable> createFromMessage(const OVCPMessage &msg);
   // The GUID of "guid" (a new one when absent or null), then updateFromJson.
   static std::unique_ptr<MappingTable> createFromJson(json_t *json, uint32_t id);
   // Null when there is no such row; the elements' read failing leaves none.
   static std::unique_ptr<MappingTable> createFromDatabase(db_handle_t *hdb, uint32_t id);

   // Replaces name, description, flags and every element.
   void updateFromJson(json_t *json);
   void fillMessage(OVCPMessage *msg) const;
   json_t *toJson() const;
   // One transaction each; false (rolled back) on any failure.
   bool saveToDatabase() const;
   bool deleteFromDatabase() const;
   // The keys as a new script array.
   OVSL_Value *getKeysForOVSL(OVSL_VM *vm) const;

   // The key cut to 63 characters and, for a numeric table, normalised; a
   // later element of the same key replaces the earlier.
   void setElement(const wchar_t *key, std::wstring value, std::wstring description);
   // Null when there is no element of exactly that key.
   const MappingTableElement *find(const wchar_t *key) const;
   // "(null)" for a table without a name.
   const wchar_t *displayName() const { return hasName ? name.c_str() : L"(null)"; }

   uint32_t id = 0;
   uuid guid;
   std::wstring name;
   bool hasName = false;
   uint32_t flags = 0;
   std::wstring description;
   std::unordered_map<std::wstring, MappingTableElement> elements;
};

// The registry: tables in load order, then creation order. A change holds
// the change mutex from its checks through its database work and takes the
// lock for writing only to change the list; readers hold it while they
// read.
extern WritePreferringRWLock g_mappingTablesLock;
extern std::mutex g_mappingTablesChangeMutex;
extern std::vector<std::unique_ptr<MappingTable>> g_mappingTables;

// Under the lock or the change mutex: the position of the table of that id, GUID or name
// (letter case ignored), or the end.
std::vector<std::unique_ptr<MappingTable>>::iterator FindMappingTableById(uint32_t id);
std::vector<std::unique_ptr<MappingTable>>::iterator FindMappingTableByGuid(const uuid &guid);
std::vector<std::unique_ptr<MappingTable>>::iterator FindMappingTableByName(const wchar_t *name);

// Under the writer lock, after every change of the list.
void ReindexMappingTables();
// Under the lock: the first table of the id (0 names none) or the name
// (letter case ignored), or null.
const MappingTable *FindMappingTableForScript(uint32_t id, const wchar_t *name);

// Tells the client sessions, with no lock held.
void NotifyMappingTableChange(uint32_t code, uint32_t id);

// Holds the registry's lock for reading or writing while in scope.
class MappingTablesReadLock
{
 public:
   MappingTablesReadLock() { g_mappingTablesLock.readLock(); }
   ~MappingTablesReadLock() { g_mappingTablesLock.unlock(); }
   MappingTablesReadLock(const MappingTablesReadLock &) = delete;
   MappingTablesReadLock &operator=(const MappingTablesReadLock &) = delete;
};

// Serialises the changes; the list does not change while it is held.
class MappingTablesChangeLock
{
 public:
   MappingTablesChangeLock() { g_mappingTablesChangeMutex.lock(); }
   ~MappingTablesChangeLock() { g_mappingTablesChangeMutex.unlock(); }
   MappingTablesChangeLock(const MappingTablesChangeLock &) = delete;
   MappingTablesChangeLock &operator=(const MappingTablesChangeLock &) = delete;
};

class MappingTablesWriteLock
{
 public:
   MappingTablesWriteLock() { g_mappingTablesLock.writeLock(); }
   ~MappingTablesWriteLock() { g_mappingTablesLock.unlock(); }
   MappingTablesWriteLock(const MappingTablesWriteLock &) = delete;
   MappingTablesWriteLock &operator=(const MappingTablesWriteLock &) = delete;
};
