// What a search query asks of the things it searches (data collection
// items among them): a text whose words it matches and named attributes
// for its filters; and the query itself, parsed once from an operator's
// text and matched against any number of things.
//
// The text holds words and "quoted phrases" the thing's text must contain,
// attribute filters name:value[,value...] whose attribute must contain every
// value, and negations: "not" before a word, phrase or filter, or a leading
// '-' before a filter, turn it into something the thing must not contain.
// Only the space separates tokens; comparisons ignore letter case.
//
// Thread-safety: as the provider, whose reads take its own lock; a query
// is immutable once parsed, so one may be matched from several threads.
#pragma once

#include <ovsharedstring.h>
#include <ovstrset.h>

#include <map>
#include <memory>
#include <string>

class SearchAttributeProvider
{
 public:
   virtual ~SearchAttributeProvider() = default;

   virtual SharedString getText() const = 0;
   // Names compared without regard to case; a name the thing does not have gives a null value.
   virtual SharedString getAttribute(const wchar_t *name) const = 0;
};

class SearchQuery
{
 public:
   // An empty text matches everything; text that cannot be used (an
   // unfinished phrase) is dropped.
   explicit SearchQuery(const String &text);

   bool match(const SearchAttributeProvider &object) const;

 private:
   typedef std::map<std::wstring, StringSet> AttributeFilters;

   std::unique_ptr<StringSet> m_excludedWords;
   std::unique_ptr<StringSet> m_includedWords;
   std::unique_ptr<AttributeFilters> m_excludedAttributes;
   std::unique_ptr<AttributeFilters> m_requiredAttributes;

   void addWord(const wchar_t *start, size_t length, bool negated);
   StringSet *attributeValues(const wchar_t *start, size_t length, bool negated);
};
