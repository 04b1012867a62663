// One object's custom attributes read through the storage drivers' rules:
// the first ignore name ends the visit, tag and column attributes are kept
// in the order the object lists them.
#include "ovpdsd-attribute-rules.h"
#include "ovpdsd-item-texts.h"

#include <ovlog.h>
#include <ovsrv-nobject.h>
#include <ovstrmap.h>
#include <ovtext.h>

#include <cwchar>

namespace
{
bool HasPrefix(const wchar_t *name, const wchar_t *prefix)
{
   return wcsncasecmp(name, prefix, wcslen(prefix)) == 0;
}

bool IsIgnoreName(const wchar_t *name, const AttributeRuleOptions &options)
{
   return (ov_wcsicmp(name, L"pds:ignore") == 0) || (!options.ignoreName.empty() && (ov_wcsicmp(name, options.ignoreName.c_str()) == 0));
}

int FindColumn(const wchar_t *name, const AttributeRuleOptions &options)
{
   for (size_t i = 0; i < options.columnNames.size(); i++)
      if (ov_wcsicmp(options.columnNames[i].c_str(), name) == 0)
         return static_cast<int>(i);
   return -1;
}

class RuleLog
{
   const wchar_t *m_tag;
   const wchar_t *m_object;

 public:
   RuleLog(const AttributeRuleOptions &options, const NObject &object) : m_tag(options.debugTag), m_object(object.getName()) {}

   template <typename... Args> void line(const wchar_t *format, Args... args) const
   {
      if (m_tag != nullptr)
         ovlog_debug_tag(m_tag, 8, format, m_object, args...);
   }
   void ignored(const wchar_t *name) const { line(L"Object: %ls - CA: K:%ls (Ignored)", name); }
};

void ApplyTagRule(const wchar_t *name, const wchar_t *value, const AttributeRuleOptions &options, const RuleLog &log,
                  ObjectAttributeRules *rules)
{
   std::wstring tagName(name + 4), tagValue(value);
   bool kept = (options.shapeTag != nullptr) ? options.shapeTag(&tagName, &tagValue) : !tagValue.empty();
   if (!kept)
   {
      log.ignored(name);
      return;
   }
   rules->tags.push_back({StorageUtf8(tagName.c_str()), StorageUtf8(tagValue.c_str()), tagName, tagValue});
   log.line(L"Object %ls: adding tag: \"%ls\" = \"%ls\"", tagName.c_str(), tagValue.c_str());
}

void ApplyColumnRule(const wchar_t *name, const wchar_t *value, const AttributeRuleOptions &options, const RuleLog &log,
                     ObjectAttributeRules *rules)
{
   if (*value == 0)
   {
      log.ignored(name);
      return;
   }
   int column = FindColumn(name + 7, options);
   if (column < 0)
   {
      log.line(L"Object: %ls - CA: K:%ls (Column not defined)", name);
      return;
   }
   rules->columns.push_back({column, StorageUtf8(value)});
   log.line(L"Object %ls: adding column: \"%ls\" = \"%ls\"", name + 7, value);
}
} // namespace

std::shared_ptr<const ObjectAttributeRules> EvaluateAttributeRules(const NObject &object, const AttributeRuleOptions &options)
{
   auto rules = std::make_shared<ObjectAttributeRules>();
   StringMap *attributes = object.getCustomAttributes(nullptr, nullptr);
   if (attributes == nullptr)
      return rules;
   RuleLog log(options, object);
   log.line(L"Object: %ls - CMA: #%d", attributes->size());
   StringList names = attributes->keys();
   for (int i = 0; i < names.size(); i++)
   {
      const wchar_t *name = names.get(i);
      const wchar_t *value = attributes->get(name);
      if (value == nullptr)
         value = L"";
      if (IsIgnoreName(name, options))
      {
         rules->ignore = true;
         break;
      }
      if (HasPrefix(name, L"tag:") || HasPrefix(name, L"tag_"))
         ApplyTagRule(name, value, options, log, rules.get());
      else if (options.columnRule && HasPrefix(name, L"column:"))
         ApplyColumnRule(name, value, options, log, rules.get());
      else
         log.ignored(name);
   }
   delete attributes;
   return rules;
}
