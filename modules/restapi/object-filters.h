// The filters that the object listings, the sub-tree and the search share:
// a name-or-alias text and a set of object classes.
#pragma once

#include <ovcore-objects-netobj.h>
#include <ovstring.h>

#include <cstdint>
#include <cwctype>
#include <string>
#include <unordered_set>

// Longer name filters are cut to this many characters.
constexpr size_t OBJECT_NAME_FILTER_LENGTH = 255;

typedef std::unordered_set<int> ObjectClassSet;

// Whether the name or, failing that, the alias holds a text, letter case
// aside as towlower lowers letters; an empty filter holds for every object.
// Made once per request: the lower forms of the text and of the ASCII
// characters are worked out here, so that a walk over every object's name
// lowers ASCII names without calling the C library.
class NameFilter
{
 public:
   // The UTF-8 text, cut to OBJECT_NAME_FILTER_LENGTH; empty for null.
   explicit NameFilter(const char *utf8 = nullptr);

   bool isEmpty() const { return m_lower.empty(); }
   bool matches(const NetObj &object) const;

 private:
   bool foundIn(const wchar_t *text) const;
   wint_t lower(wchar_t c) const { return (static_cast<uint32_t>(c) < ASCII_SIZE) ? m_asciiLower[c] : towlower(c); }

   static constexpr uint32_t ASCII_SIZE = 128;
   std::wstring m_lower;
   wint_t m_asciiLower[ASCII_SIZE];
};
// Comma-separated class names, letter case aside; names of no class and the
// generic class are left out.
ObjectClassSet ClassSetFromList(const char *names);
// An empty set holds every class.
bool MatchesClassSet(const NetObj &object, const ObjectClassSet &classes);
