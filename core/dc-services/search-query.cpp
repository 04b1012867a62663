// A search query parsed from an operator's text into words, each of which a matching thing's
// text must contain, letter case ignored.
#include "ovcore-dc-services-search.h"

#include <ovtext.h>

SearchQuery::SearchQuery(const String &text)
{
   StringList words(text.cstr(), L" ");
   for (int i = 0; i < words.size(); i++)
   {
      if (*words.get(i) != 0)
         m_includedWords.add(words.get(i));
   }
}

bool SearchQuery::match(const SearchAttributeProvider &object) const
{
   SharedString text = object.getText();
   for (int i = 0; i < m_includedWords.size(); i++)
   {
      if (ov_wcsistr(text.cstr(), m_includedWords.get(i)) == nullptr)
         return false;
   }
   return true;
}
