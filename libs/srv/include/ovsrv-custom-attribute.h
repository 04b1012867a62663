// A custom attribute: a named text value that an operator, a script or the
// server attaches to an object, and that may be inherited down the object
// tree. The record is plain data; the object that holds it in its attribute
// map keeps the flags consistent (see ovsrv-nobject.h):
//   - a local attribute (sourceObject 0) never carries CAF_REDEFINED;
//   - an inherited attribute (sourceObject != 0) carries CAF_INHERITABLE;
//   - CAF_CONFLICT only means something on an inherited, not redefined one.
#pragma once

#include <ovobject-memory.h>
#include <ovsharedstring.h>

#include <cstddef>
#include <cstdint>

struct json_t;

// clang-format off
#define CAF_INHERITABLE 1 // passed down to children; set on every inherited attribute
#define CAF_REDEFINED   2 // inherited, but this object holds a value of its own
#define CAF_CONFLICT    4 // inherited, not redefined, offered by parents from different origins
#define CAF_JSON        8 // the value is the text of a JSON object or array
// clang-format on

// What setCustomAttribute does to CAF_INHERITABLE.
enum class StateChange
{
   IGNORE = 0,
   SET = 1,
   CLEAR = 2
};

struct CustomAttribute
{
   SharedString value;
   uint32_t sourceObject = 0; // 0 for a local attribute, else where the inherited value comes from
   uint32_t flags = 0;

   CustomAttribute() = default;
   CustomAttribute(const SharedString &value, uint32_t sourceObject, uint32_t flags)
      : value(value), sourceObject(sourceObject), flags(flags)
   {
   }

   // The records an object holds lie beside it, where a walk over many
   // objects finds them on the object's pages.
   static void *operator new(size_t size) { return AllocateObjectMemory(size); }
   static void operator delete(void *block, size_t size) { FreeObjectMemory(block, size); }
   // What an object stores as the value it sets itself goes there too.
   static SharedString placedText(const SharedString &value) { return value.copiedWith(ObjectMemoryAllocator<String>()); }

   bool isInheritable() const { return (flags & CAF_INHERITABLE) != 0; }
   bool isRedefined() const { return (flags & CAF_REDEFINED) != 0; }
   bool isConflict() const { return (flags & CAF_CONFLICT) != 0; }
   bool isJson() const { return (flags & CAF_JSON) != 0; }
   bool isInherited() const { return sourceObject != 0; }

   // The parsed JSON of a structured value that is an object or array,
   // otherwise a JSON string of the text. New reference for the caller.
   json_t *valueToJson() const;
   // {"name", "value", "flags": {"inheritable", "redefined", "conflict",
   // "json"}, "sourceObject"}; a null name gives JSON null.
   json_t *toJson(const wchar_t *name) const;
};
