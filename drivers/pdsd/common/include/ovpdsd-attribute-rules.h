// The custom-attribute rules by which monitored objects steer what the
// storage drivers and the metric export send: an ignore attribute ("pds:ignore"
// or the driver's own name) suppresses an object's values, "tag:"/"tag_"
// attributes add tags and "column:" attributes fill a driver's data columns.
// Each driver keeps one AttributeRuleCache; what it derived from an object's
// attributes stays until the object's attribute change count moves, so the
// hot path copies no attributes.
//
// Thread-safety: rulesFor and CollectItemRules may run on any number of
// threads at once; the rules they hand out are immutable.
#pragma once

#include <ovstring.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class DCItem;
class NetObj;
class NObject;

// As shaped by the driver, in UTF-8 for the wire and wide for lines that
// are composed as wide text.
struct AttributeTag
{
   std::string name;
   std::string value;
   std::wstring wideName;
   std::wstring wideValue;
};

struct AttributeColumnValue
{
   int column; // index into the driver's column names
   std::string value;
};

// What one object's attributes say, in the order the object lists them.
struct ObjectAttributeRules
{
   bool ignore = false;
   std::vector<AttributeTag> tags;
   std::vector<AttributeColumnValue> columns;
};

struct AttributeRuleOptions
{
   // The driver's own ignore name, beside "pds:ignore"; compared without case.
   std::wstring ignoreName;
   // Null: the rules log nothing.
   const wchar_t *debugTag = nullptr;
   // Whether "column:" names a data column; otherwise such names are ignored.
   bool columnRule = false;
   std::vector<std::wstring> columnNames;
   // Turns a tag's name (prefix removed) and value into what is sent; false
   // drops the tag. Null keeps a tag whose value is not empty, unchanged.
   bool (*shapeTag)(std::wstring *name, std::wstring *value) = nullptr;
};

// Applies the rules to one object's attributes as they are now.
std::shared_ptr<const ObjectAttributeRules> EvaluateAttributeRules(const NObject &object, const AttributeRuleOptions &options);

class AttributeRuleCache
{
 public:
   explicit AttributeRuleCache(AttributeRuleOptions options);
   AttributeRuleCache(const AttributeRuleCache &) = delete;
   AttributeRuleCache &operator=(const AttributeRuleCache &) = delete;

   std::shared_ptr<const ObjectAttributeRules> rulesFor(const NObject &object);
   const AttributeRuleOptions &options() const { return m_options; }
   // How often rulesFor evaluated attributes rather than reuse a result.
   uint64_t evaluations() const { return m_evaluations.load(std::memory_order_relaxed); }

 private:
   struct Entry
   {
      const NObject *object;
      std::weak_ptr<const NObject> reference;
      uint64_t changes;
      std::shared_ptr<const ObjectAttributeRules> rules;
   };
   struct Shard
   {
      std::mutex lock;
      std::unordered_map<uint32_t, Entry> entries;
      size_t pruneAt = 1024;
   };
   static constexpr size_t SHARD_COUNT = 64;

   static void pruneGoneObjects(Shard &shard);

   AttributeRuleOptions m_options;
   Shard m_shards[SHARD_COUNT];
   std::atomic<uint64_t> m_evaluations{0};
};

// Where a value's rules stopped.
enum class IgnoredBy
{
   NONE,
   TEMPLATE,
   OWNER,
   RELATED
};

// The rules of the objects that steer one item's value: its template (when
// asked for), its owner and its related object, in that order, up to the
// first that ignores the value.
struct ItemAttributeRules
{
   IgnoredBy ignoredBy = IgnoredBy::NONE;
   String ignoringObjectName;
   std::shared_ptr<NetObj> relatedObject; // null when the item has none or it is gone
   std::shared_ptr<const ObjectAttributeRules> parts[3];
   int partCount = 0;

   template <typename F> void forEachTag(F f) const
   {
      for (int i = 0; i < partCount; i++)
         for (const AttributeTag &tag : parts[i]->tags)
            f(tag);
   }
   // The last value given to each column wins.
   template <typename F> void forEachColumn(F f) const
   {
      for (int i = 0; i < partCount; i++)
         for (const AttributeColumnValue &column : parts[i]->columns)
            f(column);
   }
};

// The template whose attributes steer the item: for an instance made from
// a prototype of the same owner, the prototype's template; 0 when none.
uint32_t ResolveItemTemplateId(const DCItem &item, const NetObj &owner);

ItemAttributeRules CollectItemRules(AttributeRuleCache &cache, const DCItem &item, const NetObj &owner, bool useTemplate);
