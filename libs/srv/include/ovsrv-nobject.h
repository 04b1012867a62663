// NObject: the base of every monitored object, shared by the server core,
// the device drivers and the modules. It holds the object's identity, its
// links to parent and child objects, and its custom attributes, which it
// keeps consistent down the tree as links and attributes change. It knows
// nothing of object classes, persistence or rights; a derived class learns
// of attribute changes through onCustomAttributeChange.
//
// Ownership: objects hold each other by shared reference in both lists;
// removing a link releases that reference. The attribute map owns its
// records.
//
// Thread-safety: any thread may call any operation. customAttributeLock
// (recursive) guards the attribute map, parentListLock and childListLock
// (writers first) guard the lists. The object store sets id, guid and name
// before the object is shared; derived classes read them directly.
//
// Lock order, kept by every operation here and required of derived classes
// ("A -> B": B may be taken while A is held):
//   1. childListLock is a leaf: held only to read, copy or change the child
//      list, never while another lock is taken or another object is called.
//   2. parentListLock -> a parent's childListLock, and (held for reading)
//      a parent's customAttributeLock, and nothing else: an object may
//      remove itself from its parents' child lists while it holds its own
//      parent list for writing (as deletion does), and reads what its
//      parents provide while it holds the list for reading.
//   3. customAttributeLock -> the object's own list locks, and -> a direct
//      parent's customAttributeLock, under which nothing more is taken.
//      Attribute locks therefore go child before parent only.
//   4. Work that calls into the objects of a list (propagating attributes,
//      asking ancestors or descendants) runs on a snapshot taken under the
//      reader lock (childListSnapshot, parentListSnapshot) after it is
//      released, and a parent never holds its customAttributeLock while it
//      calls into a child. So propagation down a child list never waits on a child that
//      is unlinking itself while it holds its parent list.
//   5. onCustomAttributeChange runs with the object's customAttributeLock
//      held; an override must not take another object's list or attribute
//      locks.
//   6. propagationLock (recursive) comes before all of these: every
//      operation that changes attributes and passes the change on holds it
//      from its first look at the attribute until the children have the
//      change, and takes a child's propagationLock only to pass a change
//      down. Propagation locks therefore go parent before child only, and
//      two changes of one attribute reach the children in the order they
//      were made. A parent hands a change to a child only while the child
//      still lists it as a parent (asked under the child's propagationLock),
//      so an object unlinked meanwhile does not receive it.
// Every wait thus goes down the tree through propagation locks, up through
// attribute locks, then to a parent list, then to a child list, and ends
// there: a parent graph without cycles cannot deadlock. The list locks let writers go first, so none of them is
// ever taken twice by one thread.
#pragma once

#include <ovarray.h>
#include <ovmutex.h>
#include <ovstring.h>
#include <ovstrmap.h>
#include <ovuuid.h>

#include "ovsrv-custom-attribute.h"
#include "ovsrv-link-list.h"

#include <atomic>
#include <memory>
#include <vector>

class OVCPMessage;
class OVSL_Value;
class OVSL_VM;
struct db_result_t;

class NObject : public std::enable_shared_from_this<NObject>
{
 public:
   // Decides which attributes a listing takes.
   // Room for the name: 63 characters and the terminator.
   static constexpr size_t NAME_SIZE = 64;

   typedef bool (*AttributeFilter)(const wchar_t *name, const CustomAttribute *attr, void *context);

   NObject();
   virtual ~NObject();
   NObject(const NObject &) = delete;
   NObject &operator=(const NObject &) = delete;

   uint32_t getId() const { return id; }
   const uuid &getGuid() const { return guid; }
   const wchar_t *getName() const { return name; }

   // Links. Adding an object with this object's id, or one already linked,
   // changes nothing. addChildReference hands every inheritable attribute
   // down to the new child; addParentReference does no attribute work (the
   // parent's addChildReference does it).
   void addChildReference(const std::shared_ptr<NObject> &child);
   void addParentReference(const std::shared_ptr<NObject> &parent);
   void deleteChildReference(uint32_t id);
   // Repairs the attributes this object inherited through that parent.
   void deleteParentReference(uint32_t id);
   // Without locking, for the owner tearing the object down.
   void clearChildList() { childList.clear(); }
   void clearParentList() { parentList.clear(); }

   bool isDirectChild(uint32_t id) const;
   bool isDirectParent(uint32_t id) const;
   // Anywhere below (isChild) or above (isParent) this object.
   bool isChild(uint32_t id) const;
   bool isParent(uint32_t id) const;
   // Every object anywhere above this one, sorted and each once: for
   // callers that ask isParent about many objects.
   std::vector<uint32_t> getAncestorIds() const;
   // Identifiers in list order, separated by single blanks.
   StringBuffer dbgGetChildList() const;
   StringBuffer dbgGetParentList() const;

   // Setting and deleting attributes. flags is 0 or CAF_JSON.
   void setCustomAttribute(const wchar_t *name, const SharedString &value, uint32_t flags, StateChange change);
   // Stores the compact form (members sorted) as a structured value; a value
   // that cannot be serialised is stored as a null value.
   void setCustomAttribute(const wchar_t *name, const json_t *value, StateChange change);
   // An inherited, not redefined attribute cannot be deleted; a redefined
   // one takes the inherited value back.
   void deleteCustomAttribute(const wchar_t *name);
   // Columns: name, value, flags. Local attributes only, no callback, no
   // propagation: for loading, before the object is linked or shared.
   void setCustomAttributesFromDatabase(db_result_t *result);
   // Replaces the object's own attributes with the set a client sent.
   // Names beginning with "$" are skipped and kept. RCC_SUCCESS, or
   // RCC_INVALID_ARGUMENT (nothing changed) when a structured value is not
   // a JSON object or array.
   uint32_t setCustomAttributesFromMessage(const OVCPMessage &msg);
   // What setCustomAttributesFromMessage would answer, changing nothing.
   uint32_t checkCustomAttributesFromMessage(const OVCPMessage &msg) const;
   // Drops redefinitions whose value equals what the parent provides.
   void pruneCustomAttributes();

   // Reading. When no custom attribute has the name, the first three ask
   // getObjectAttribute; all give null when neither has a value.
   wchar_t *getCustomAttribute(const wchar_t *name, wchar_t *buffer, size_t size) const;
   SharedString getCustomAttribute(const wchar_t *name) const;
   // A heap copy for the caller (MemFree).
   wchar_t *getCustomAttributeCopy(const wchar_t *name) const;
   // Numbers in automatic base ("0x" hexadecimal, leading "0" octal),
   // parsed up to the first invalid character. The default only when the
   // attribute does not exist.
   int32_t getCustomAttributeAsInt32(const wchar_t *name, int32_t defaultValue) const;
   uint32_t getCustomAttributeAsUInt32(const wchar_t *name, uint32_t defaultValue) const;
   int64_t getCustomAttributeAsInt64(const wchar_t *name, int64_t defaultValue) const;
   uint64_t getCustomAttributeAsUInt64(const wchar_t *name, uint64_t defaultValue) const;
   double getCustomAttributeAsDouble(const wchar_t *name, double defaultValue) const;
   // "true"/"false" in any case, else whether the text is a non-zero number.
   bool getCustomAttributeAsBoolean(const wchar_t *name, bool defaultValue) const;

   // Listings, new for the caller. A null filter takes every attribute.
   StringMap *getCustomAttributes(AttributeFilter filter, void *context) const;
   // Names in which the expression matches somewhere; all for a null
   // expression, none for one that does not compile.
   StringMap *getCustomAttributes(const wchar_t *regexp) const;
   // Leaves out "$$" names.
   json_t *getCustomAttributesAsJson(AttributeFilter filter, void *context) const;
   // Script values created in vm; "$$" names give null and are left out.
   OVSL_Value *getCustomAttributeForOVSL(OVSL_VM *vm, const wchar_t *name) const;
   // The same for a script's name in UTF-8, found without a wide copy of
   // an ASCII name.
   OVSL_Value *getCustomAttributeForOVSL(OVSL_VM *vm, const char *name) const;
   OVSL_Value *getCustomAttributesForOVSL(OVSL_VM *vm) const;
   // A hint for a caller about to read the custom attributes of a row of
   // objects: the cache lines of the lock and the map start loading now.
   void prefetchCustomAttributes() const
   {
      __builtin_prefetch(&customAttributeLock);
      __builtin_prefetch(&customAttributes);
   }

   // Grows with every change of the attribute map, own or inherited, so a
   // reader may keep what it derived from the attributes until it moves.
   // Read before the attributes: a change seen later moves it again.
   uint64_t getCustomAttributeChangeCount() const { return customAttributeChanges.load(std::memory_order_acquire); }

   // Inheritance steps; callable by derived classes and on other objects.
   // In all of them flags carries only CAF_JSON.
   CustomAttribute getInheritableCustomAttribute(const wchar_t *name) const;
   // The origin of an inheritable attribute, else 0.
   uint32_t getInheritableCustomAttributeParent(const wchar_t *name) const;
   // What the first parent providing the attribute passes down (origin as source).
   CustomAttribute getCustomAttributeFromParent(const wchar_t *name) const;
   // That direct parent's own record, unchanged.
   CustomAttribute getCustomAttributeFromParent(const wchar_t *name, uint32_t parentId) const;
   bool checkCustomAttributeInConflict(const wchar_t *name, uint32_t sourceId) const;
   void setInheritedCustomAttribute(const wchar_t *name, const SharedString &value, uint32_t flags, uint32_t sourceId, bool conflict);
   void deleteInheritedCustomAttribute(const wchar_t *name, uint32_t sourceId);
   void propagateCustomAttributeChange(const wchar_t *name, const SharedString &value, uint32_t flags, uint32_t sourceId);
   void propagateCustomAttributeRemove(const wchar_t *name, uint32_t sourceId);
   void updateOrDeleteCustomAttributeOnParentRemove(const wchar_t *name, uint32_t parentId);

 protected:
   // Called after an attribute was created, changed or removed (value null
   // on removal), with customAttributeLock held.
   virtual void onCustomAttributeChange(const wchar_t *name, const wchar_t *value);
   // A value computed by the derived class for a name that is not a custom
   // attribute. isAllocated tells whether the caller frees the text.
   virtual bool getObjectAttribute(const wchar_t *name, wchar_t **value, bool *isAllocated) const;

   // Copies taken under the reader lock, for calling into the listed objects
   // after it is released (lock order, rule 1).
   std::vector<std::shared_ptr<NObject>> childListSnapshot() const;
   std::vector<std::shared_ptr<NObject>> parentListSnapshot() const;

   uint32_t id;
   uuid guid;
   wchar_t name[NAME_SIZE];
   // What a change passing down the tree touches in every object, side by
   // side and last, next to what a derived class marks on a change.
   mutable Mutex propagationLock;
   mutable LightRecursiveMutex customAttributeLock;
   StringObjectMap<CustomAttribute> customAttributes;
   mutable WritePreferringRWLock parentListLock;
   LinkList parentList;
   mutable WritePreferringRWLock childListLock;
   LinkList childList;

 private:
   // The id an attribute is passed down with: this object's own for a local
   // or redefined attribute, else where it came from.
   std::atomic<uint64_t> customAttributeChanges{0};

   // Counts the change, then tells the derived class; customAttributeLock held.
   void customAttributeChanged(const wchar_t *name, const wchar_t *value);
   uint32_t originOf(const CustomAttribute &attr) const { return (attr.isInherited() && !attr.isRedefined()) ? attr.sourceObject : id; }
   std::shared_ptr<NObject> findParent(uint32_t parentId) const;
   // With parentListLock held.
   bool listsParent(uint32_t parentId) const;
   bool parentsInConflict(const wchar_t *name, uint32_t sourceId) const;
   // A change passed down from parentId, dropped when that object is no
   // longer a parent of this one.
   void receiveInheritedChange(uint32_t parentId, const wchar_t *name, const SharedString &value, uint32_t flags, uint32_t sourceId);
   void receiveInheritedRemove(uint32_t parentId, const wchar_t *name, uint32_t sourceId);
   // setInheritedCustomAttribute and propagateCustomAttributeChange with
   // propagationLock already held. parentsConflict, when given, answers
   // checkCustomAttributeInConflict(name, sourceId) for an existing record.
   void inheritChange(const wchar_t *name, const SharedString &value, uint32_t flags, uint32_t sourceId, bool conflict,
                      const bool *parentsConflict);
   void passChangeDown(const wchar_t *name, const SharedString &value, uint32_t flags, uint32_t sourceId);
   // Asks the memory for the members a passing change touches, without waiting.
   void prefetchPropagationMembers() const;
   // The value of the object's own attribute; false when it has none.
   bool readOwnAttribute(const wchar_t *name, SharedString *value) const;
   // With customAttributeLock held: what getObjectAttribute gives as a
   // script value, else null.
   OVSL_Value *computedAttributeForOVSL(OVSL_VM *vm, const wchar_t *name) const;
   // Takes back what the parents provide after a redefinition was dropped;
   // when none does, removes it from the subtree as coming from removalSource.
   void reinheritCustomAttribute(const wchar_t *name, uint32_t oldSource, uint32_t removalSource);
};
