// A device's physical inventory (chassis, modules, power supplies, fans,
// ports ...) as a tree of components, read from the ENTITY-MIB or built by a
// driver. The server keeps the tree with its node, compares old and new
// trees, sends them to clients and derives port locations from them.
//
// A tree is built by one thread and only read once it is shared.
#pragma once

#include "ovsrvndd.h"

#include <ctime>
#include <memory>

class OVCPMessage;
class OVSL_Array;
class OVSL_Value;
class OVSL_VM;
class ServerConsole;
struct OVSL_ComponentHandle;

// entPhysicalClass values.
#define COMPONENT_CLASS_CHASSIS 3
#define COMPONENT_CLASS_MODULE  9
#define COMPONENT_CLASS_PORT    10
#define COMPONENT_CLASS_STACK   11

class Component
{
 public:
   uint32_t index;
   uint32_t componentClass;
   uint32_t ifIndex; // of a port; 0 when none
   wchar_t *name;    // the texts may be null
   wchar_t *description;
   wchar_t *model;
   wchar_t *serial;
   wchar_t *vendor;
   wchar_t *firmware;
   uint32_t parentIndex; // 0 at the top level
   int32_t position;     // among its siblings; -1 when unknown
   Component *parent;    // null for the root and for components not linked yet
   ObjectArray<Component> children; // ordered by position

   // Of unknown class, with no other text and an unknown position.
   Component(uint32_t index, const wchar_t *name);
   Component(uint32_t index, uint32_t componentClass, uint32_t parentIndex, int32_t position, uint32_t ifIndex, const wchar_t *name,
             const wchar_t *description, const wchar_t *model, const wchar_t *serial, const wchar_t *vendor, const wchar_t *firmware);
   Component(const Component &) = delete;
   Component &operator=(const Component &) = delete;
   ~Component();

   // Reads the component's other columns; a failed text read leaves an
   // empty text. Returns the SNMP result code of the first failed number.
   uint32_t updateFromSnmp(SNMP_Transport *transport);
   // Links, below this one and recursively, every component of all that
   // names it as parent and has none yet.
   void buildTree(ObjectArray<Component> *all);
   // Depth-first in blocks of 20 from baseId; returns the next free id.
   uint32_t fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   // A null text equals an empty one.
   bool equals(const Component *other) const;
   void print(ServerConsole *console, int level) const;
   // Script objects of the children, each holding the handle's tree.
   OVSL_Array *getChildrenForOVSL(OVSL_VM *vm, const OVSL_ComponentHandle *handle) const;
};

class ComponentTree
{
 public:
   Component *root; // owned; may be null
   time_t timestamp;

   explicit ComponentTree(Component *root);
   ComponentTree(const ComponentTree &) = delete;
   ComponentTree &operator=(const ComponentTree &) = delete;
   ~ComponentTree();

   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   bool equals(const ComponentTree *other) const;
   // A script object of the root that keeps the tree alive.
   static OVSL_Value *getRootForOVSL(OVSL_VM *vm, const std::shared_ptr<ComponentTree> &tree);
};

// The tree under the first component of the list at the top level (parent
// index 0); the list does not own the components, the tree takes those it
// places and the others are deleted. Empty, with all of them deleted, when
// none is at the top level.
std::shared_ptr<ComponentTree> AssembleComponentTree(ObjectArray<Component> *components, const wchar_t *nodeName);

// Empty when the walk fails or no top-level entity exists.
std::shared_ptr<ComponentTree> BuildComponentTree(SNMP_Transport *transport, const wchar_t *nodeName);

// Chassis, module, PIC and port of a port from the positions of its parents.
InterfacePhysicalLocation InterfacePhysicalLocationFromEntityMib(const Component *port);
