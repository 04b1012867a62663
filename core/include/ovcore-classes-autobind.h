// The automatic binding part of the objects that gather other objects by
// filter script (containers, collectors, templates, clusters, circuits and
// the facility-type objects): each filter decides for one object at a time
// whether it belongs below its owner. Filter n has two bits in the flag
// word: bit 2n binds automatically, bit 2n + 1 unbinds automatically, which
// counts only together with bit 2n. Filter 0 is the one owners' binding
// polls and the targets' own passes run; filter 1 serves the business
// services' checks of items.
//
// The part stores its row in "auto_bind_target", reads and writes its
// client message fields, its JSON, export and import forms, and carries the
// frame that every owner's automatic binding poll runs in.
//
// Thread-safety: sources, programs and flags are written under a mutex of
// the part's own, sources and programs also read under it (the flag word is
// read whole without it); a filter runs without it, in a VM that belongs to
// the caller.
#pragma once

#include <ovmutex.h>
#include <ovstring.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class ClientSession;
class ConfigEntry;
class DCObject;
class NetObj;
class OVCPMessage;
class OVSL_Program;
class OVSL_VM;
class PollerInfo;
class PollState;
class Pollable;
class StringSet;
template <class T> class SharedObjectArray;
struct db_handle_t;
typedef struct json_t json_t;

#define AUTOBIND_FILTER_COUNT 2

// Results of a filter.
#define AUTOBIND_NO_DECISION (-1)
#define AUTOBIND_UNBIND 0
#define AUTOBIND_BIND 1

class AutoBindTarget
{
 public:
   // owner: the object this part belongs to, which outlives it.
   explicit AutoBindTarget(NetObj *owner);
   virtual ~AutoBindTarget();
   AutoBindTarget(const AutoBindTarget &) = delete;
   AutoBindTarget &operator=(const AutoBindTarget &) = delete;

   uint32_t getAutoBindFlags() const;
   // Replaces the whole word without marking the owner modified.
   void setAutoBindFlags(uint32_t flags);
   bool isAutoBindEnabled(int filterIndex) const;
   bool isAutoUnbindEnabled(int filterIndex) const;
   // Keeps a copy of the source and compiles it (a source that does not
   // compile stays, without a program); null empties the slot. The owner is
   // not marked modified. An index above 1 is ignored.
   void setAutoBindFilter(int filterIndex, const wchar_t *source);
   // Null for an empty slot.
   std::unique_ptr<String> getAutoBindFilterSource(int filterIndex) const;
   // Replaces the filter's two bits and marks the owner's own data changed.
   void setAutoBindMode(int filterIndex, bool bind, bool unbind);

   // The owners call these from their own message, JSON and import forms.
   void modifyFromMessage(const OVCPMessage &msg);
   void fillMessage(OVCPMessage *msg) const;
   // RCC_SUCCESS or RCC_INVALID_ARGUMENT; a refused request changes nothing.
   uint32_t modifyFromJSON(json_t *data);
   // Adds "autoBindFilters", always two elements.
   void toJson(json_t *json) const;
   // A new object with "filter" and "filter2" for the slots that hold one;
   // the caller's.
   json_t *createExportRecord() const;
   // From the sub-entries "filter" and "filter2"; old-syntax scripts are
   // converted first unless currentSyntax.
   void updateFromImport(const ConfigEntry &entry, bool defaultAutoBind, bool currentSyntax);
   // From the object member "autoBind"; anything else changes nothing.
   void updateFromImport(json_t *data);

   // A missing row leaves the part empty and succeeds.
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id);
   bool saveToDatabase(db_handle_t *hdb) const;
   bool deleteFromDatabase(db_handle_t *hdb) const;

   // The library scripts the compiled filters need, with what they import.
   void getAutoBindScriptDependencies(StringSet *dependencies) const;

   // AUTOBIND_BIND, AUTOBIND_UNBIND or AUTOBIND_NO_DECISION (the filter's
   // bind bit clear, no program, a VM that cannot be made, a script error or
   // a null result). The filter sees the candidate as "$object" (with
   // "$node" and "$isCluster"), the owner as "$container" (and by its class
   // as "$dashboard", "$map", "$service" or "$template") and the item, when
   // given, as "$dci"; the VM's user data is context, else the candidate.
   // The VM is made on first use and handed back through vm for the next
   // candidate; the caller deletes it after its last call.
   int isApplicable(OVSL_VM **vm, const std::shared_ptr<NetObj> &object, const std::shared_ptr<DCObject> &item, int filterIndex,
                    NetObj *context) const;

   // Nodes, and the objects of the kinds whose configuration variable
   // "Objects.<Kind>." + optionSuffix is on: a snapshot of the index.
   static std::unique_ptr<SharedObjectArray<NetObj>> getObjectsForAutoBind(const wchar_t *optionSuffix);
   // The binding pass of containers: every candidate bound or unbound by
   // filter 0 as the owner's child, each change with its event.
   void runContainerAutoBindPoll();

 protected:
   // The pass of the owners that attach themselves to objects (dashboards,
   // dashboard templates, network maps): filter 0 over every data
   // collection target and every object of the classes that show
   // dashboards, in one VM; decide is called for each bind decision and,
   // while unbinding is on, each unbind decision. False, with the poller
   // line that says so, while binding is off.
   bool runAutoBindDecisions(const std::function<void(const std::shared_ptr<NetObj> &, bool bind)> &decide);
   // That pass adding the owner to, or removing it from, each object's
   // list of dashboards and maps; className and ownerKind name the owner
   // in the poll's lines ("Dashboard", "dashboard").
   void associateCandidatesByFilter(const wchar_t *className, const wchar_t *ownerKind);

   // The frame of an owner's automatic binding poll: under the owner's
   // poller lock, with the requester's session receiving the poll's lines,
   // the start and finish debug lines naming the owner by ownerKind, and the
   // poll's time recorded in state. pass is skipped during shutdown.
   void runAutoBindPoll(Pollable *pollable, PollState *state, PollerInfo *poller, ClientSession *session, uint32_t requestId,
                        const wchar_t *ownerKind, const std::function<void()> &pass);
   // The same frame for an owner whose finish line tells how its pass
   // went: finish writes it in place of the frame's.
   void runAutoBindPoll(Pollable *pollable, PollState *state, PollerInfo *poller, ClientSession *session, uint32_t requestId,
                        const wchar_t *ownerKind, const std::function<void()> &pass, const std::function<void()> &finish);

 private:
   struct Filter
   {
      std::unique_ptr<String> source;
      std::shared_ptr<OVSL_Program> program;
   };

   void setAutoBindFilterFromImport(int filterIndex, const wchar_t *source, bool bind, bool unbind);
   OVSL_VM *createVM(const std::shared_ptr<NetObj> &object, int filterIndex) const;
   bool holdsOwner(OVSL_VM *vm) const;
   void setOwnerGlobals(OVSL_VM *vm, const std::shared_ptr<NetObj> &object, const std::shared_ptr<DCObject> &item, NetObj *context) const;
   void bindCandidate(const std::shared_ptr<NetObj> &owner, const std::shared_ptr<NetObj> &candidate);
   void unbindCandidate(const std::shared_ptr<NetObj> &owner, const std::shared_ptr<NetObj> &candidate);

   NetObj *m_owner;
   mutable Mutex m_lock;
   // Written under m_lock; read without it by every filter evaluation.
   std::atomic<uint32_t> m_flags{0};
   Filter m_filters[AUTOBIND_FILTER_COUNT];
};

// The automatic binding part of the object, null for a class without one.
AutoBindTarget *GetObjectAsAutoBindTarget(NetObj *object);
