// The document as the tests compare it: no declaration, no indentation.
#pragma once

#include <pugixml.hpp>

#include <sstream>
#include <string>

inline std::string XmlText(const pugi::xml_document &doc)
{
   std::ostringstream out;
   doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
   return out.str();
}
