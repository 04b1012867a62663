// What a search query asks of the things it searches (data collection
// items among them): a text whose words it matches and named attributes
// for its filters; and the query itself, parsed once from an operator's
// text and matched against any number of things. So far a query reads
// only its plain words (separated by spaces), each of which a matching
// thing's text must contain, ignoring case; phrases, negation and
// attribute filters are not read yet.
//
// Thread-safety: as the provider, whose reads take its own lock; a query
// is immutable once parsed, so one may be matched from several threads.
#pragma once

#include <ovsharedstring.h>
#include <ovstrlist.h>

class SearchAttributeProvider
{
 public:
   virtual ~SearchAttributeProvider() = default;

   virtual SharedString getText() const = 0;
   // Names compared without regard to case; an unknown name gives an empty value.
   virtual SharedString getAttribute(const wchar_t *name) const = 0;
};

class SearchQuery
{
 public:
   // An empty text matches everything.
   explicit SearchQuery(const String &text);

   bool match(const SearchAttributeProvider &object) const;

 private:
   StringList m_includedWords;
};
