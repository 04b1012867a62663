// What the MIB parser makes of one source file and the compiler resolves:
// the module, its imports, and its objects with their unresolved object
// identifiers and type names. Texts are the source file's bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Kinds of MIB_OBJECT
#define MIB_KIND_TREE_OBJECT 1
#define MIB_KIND_MACRO 2
#define MIB_KIND_TEXTUAL_CONVENTION 3
#define MIB_KIND_TYPE 4
#define MIB_KIND_CHOICE 5
#define MIB_KIND_SEQUENCE 6
#define MIB_KIND_VALUE 7

#define MIB_TYPE_UNRESOLVED (-1)

struct MibSubId
{
   uint32_t value = 0;
   std::string name; // empty: none
   bool resolved = false;
};

typedef std::vector<MibSubId> MibOid;

struct MibObject
{
   int kind = MIB_KIND_TREE_OBJECT;
   std::string name;
   std::string description; // texts: empty when absent
   std::string textualConvention;
   std::string displayHint;
   std::string namedValues;
   int32_t type = 0;
   std::string typeName; // when type is MIB_TYPE_UNRESOLVED
   int status = 0;
   int access = 0;
   MibOid oid;
   std::vector<std::string> index;
   bool valid = true;
};

struct MibModule;

// Where an imported symbol was found: the object and the module defining it.
struct MibImportTarget
{
   MibObject *object = nullptr;
   MibModule *module = nullptr;
};

struct MibImportModule
{
   std::string module;
   std::vector<std::string> symbols;
   std::vector<MibImportTarget> targets; // one per symbol once imports are resolved
};

struct MibModule
{
   std::string name;
   std::vector<MibImportModule> imports;
   std::vector<std::unique_ptr<MibObject>> objects;
};
