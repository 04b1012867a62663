// What the object model needs of each object class that lives above it,
// registered by the folder that owns the class, so that the model needs none
// of the classes' headers. A class without an entry has only what every
// object has. Registering a class again replaces its entry.
//
// Thread-safety: register on the start-up thread (or a test's set-up) before
// any object is dumped or created; lookups afterwards may run on any thread.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <utility>

class NetObj;
class ServerConsole;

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
};

void RegisterObjectClass(const ObjectClassEntry &entry);
// Null when no folder registered the class.
const ObjectClassEntry *FindObjectClassEntry(int objectClass);
