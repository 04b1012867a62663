// What a search query asks of the things it searches (data collection
// items among them): a text whose words it matches and named attributes
// for its filters. Search queries themselves are not built yet.
//
// Thread-safety: as the provider; both reads take its own lock.
#pragma once

#include <ovsharedstring.h>

class SearchAttributeProvider
{
 public:
   virtual ~SearchAttributeProvider() = default;

   virtual SharedString getText() const = 0;
   // Names compared without regard to case; an unknown name gives an empty value.
   virtual SharedString getAttribute(const wchar_t *name) const = 0;
};
