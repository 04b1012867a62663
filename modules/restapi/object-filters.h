// The filters that the object listings, the sub-tree and the search share:
// a name-or-alias text and a set of object classes.
#pragma once

#include <ovcore-objects-netobj.h>
#include <ovstring.h>

#include <unordered_set>

// Longer name filters are cut to this many characters.
constexpr size_t OBJECT_NAME_FILTER_LENGTH = 255;

typedef std::unordered_set<int> ObjectClassSet;

// The UTF-8 text as a filter, cut to its length; empty for null.
String NameFilterFromUTF8(const char *text);
// Whether the name or, failing that, the alias holds the filter, letter
// case aside; an empty filter holds for every object.
bool MatchesNameFilter(const NetObj &object, const String &filter);
// Comma-separated class names, letter case aside; names of no class and the
// generic class are left out.
ObjectClassSet ClassSetFromList(const char *names);
// An empty set holds every class.
bool MatchesClassSet(const NetObj &object, const ObjectClassSet &classes);
