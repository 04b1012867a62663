// What the object model needs of each object class that lives above it,
// registered by the folder that owns the class, so that the model needs none
// of the classes' headers. A class without an entry has only what every
// object has. Registering a class again replaces its entry.
//
// Thread-safety: register on the start-up thread (or a test's set-up) before
// any object is created, loaded, inserted or dumped; lookups afterwards may
// run on any thread.
#pragma once

#include "ovcore-objects-memory.h"

#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class NetObj;
class NObject;
class ObjectIndex;
class ServerConsole;
struct db_handle_t;
struct db_statement_t;

// Which way an object's index entries change: it joins them on insertion
// and leaves them on deletion.
enum class IndexChange
{
   JOIN,
   LEAVE
};

class OVCPMessage;
struct CreationRefusal;
struct NewObjectRequest;
typedef struct json_t json_t;

struct ObjectClassEntry
{
   // The code getObjectClass answers (ovcore-objects-classes.h).
   int objectClass;
   // The console dump's lines of what the class adds after the common part;
   // null: none.
   void (*dumpProperties)(ServerConsole *console, const NetObj &object) = nullptr;

   // Creation
   // Builds and inserts a new object of the class from a client message or
   // a JSON request, once the common checks passed (ovcore-objects-create-steps.h);
   // null, with *rcc saying why, when it cannot. *rcc comes in as
   // RCC_INVALID_OBJECT_CLASS. response and conflicts (may be null) take
   // what a refusal tells the client. The JSON form may keep in r what it
   // read for the steps after. Null: clients cannot create the class.
   std::shared_ptr<NetObj> (*createFromMessage)(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                uint32_t *rcc) = nullptr;
   std::shared_ptr<NetObj> (*createFromJson)(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc) = nullptr;
   // Reads what only the class takes from a JSON request before the checks
   // (a node's address, an asset's linked object); null: nothing.
   void (*readJsonRequest)(NewObjectRequest *r, json_t *request) = nullptr;
   // The class's own check of a JSON request after the rights, classes and
   // asset links and before the zone; a refusal the user's rights caused
   // fills refusal for the audit log. Null: none.
   uint32_t (*checkJsonRequest)(const NewObjectRequest &r, json_t *request, uint32_t userId, CreationRefusal *refusal) = nullptr;
   // A new object of the class may have no parent (a node: the rights are
   // the entire network's, the parent its subnet).
   bool createdWithoutParent = false;
   // The class's creation links the new object below its parent itself.
   bool createdLinked = false;
   // What a parent of the class does with a new child linked below it;
   // null: nothing.
   void (*adoptNewChild)(NetObj &parent, const std::shared_ptr<NetObj> &child) = nullptr;
   // The marks a new object of the class leaves on other objects once the
   // request was accepted (createStatusDci: the client asked for a status
   // metric on the parent); null: none.
   void (*recordNewObject)(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, bool createStatusDci,
                           uint32_t userId) = nullptr;
   // Whether object has a component of this serial number that a new asset
   // may describe; null: the class has no components.
   bool (*hasComponent)(const NetObj &object, const wchar_t *serial) = nullptr;
   // For the class that describes others (the asset): links a new object
   // to the one of the class describing it, and a new object of the class
   // to the object it describes (LinkNewObjectToAssets).
   std::pair<uint32_t, String> (*linkNewObjectToAssets)(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object,
                                                        uint32_t userId) = nullptr;

   // Loading and indexes
   // The class's one built-in object, a root of the tree that exists before
   // the load: reads its stored properties ahead of every class's objects;
   // null: the class has none.
   void (*loadBuiltInObject)(db_handle_t *hdb, db_statement_t **preparedStatements) = nullptr;
   // The built-in object whose status the load calculates once the tree is
   // linked; null: none.
   NetObj *(*statusRoot)() = nullptr;
   // The class's step of the tree load: its name, singular as in the load's
   // messages, and what follows "SELECT id FROM" to list its stored objects
   // (a table, with a condition when classes share it); null: the load reads
   // none of the class's objects.
   const wchar_t *loadName = nullptr;
   const wchar_t *objectList = nullptr;
   // An empty object of the class for its stored row to fill.
   std::shared_ptr<NetObj> (*createStored)() = nullptr;
   // The identifier of an object of the class that stands whether or not
   // the store holds its row (the default zone): the class's step loads it
   // first, with a GUID of its own that a stored one replaces, and the
   // object list leaves it out; 0: none.
   uint32_t builtInStoredId = 0;
   // The load skips the class while zoning is off.
   bool loadedWithZoningOnly = false;
   // What the load does to each object of the class just before and just
   // after inserting it; null: nothing.
   void (*beforeLoadInsert)(const std::shared_ptr<NetObj> &object) = nullptr;
   void (*afterLoadInsert)(const std::shared_ptr<NetObj> &object) = nullptr;
   // The global index of the class's live objects; null: only the index of
   // every object holds them.
   ObjectIndex *classIndex = nullptr;
   // The object's key in classIndex; null: its identifier.
   uint64_t (*classIndexKey)(const NetObj &object) = nullptr;
   // Lookups restricted to the class search the index of every object
   // rather than classIndex.
   bool lookedUpAmongAllObjects = false;
   // The index entries the class's objects hold besides classIndex. One
   // function serves insertion and deletion so that what an object leaves is
   // what it joined; null: none.
   void (*changeIndexes)(const NetObj &object, IndexChange change) = nullptr;
   // What a new object of the class announces once it joined its indexes
   // (a loaded one announces nothing); null: nothing.
   void (*announceNew)(const NetObj &object) = nullptr;
};

// The createStored of a class whose objects start empty.
template <typename T> std::shared_ptr<NetObj> CreateEmptyObject()
{
   return MakeObject<T>();
}

// The object's own reference, for a changeIndexes that puts it into an
// index; the object is in the store, so a reference to it exists.
template <typename T> std::shared_ptr<T> SharedObjectOf(const T &object)
{
   return std::static_pointer_cast<T>(std::const_pointer_cast<NObject>(object.shared_from_this()));
}

// The order the tree load reads the classes in, built-in objects first: a
// class loads after the classes its objects refer to. Registered classes the
// order does not name load after it, in the order of registration.
void SetObjectClassLoadOrder(std::vector<int> objectClasses);
// The registered classes in load order.
std::vector<const ObjectClassEntry *> ObjectClassesInLoadOrder();

void RegisterObjectClass(const ObjectClassEntry &entry);
// Null when no folder registered the class.
const ObjectClassEntry *FindObjectClassEntry(int objectClass);
