// Stored XML configuration in its JSON form, for schema upgrades that rewrite
// XML columns as JSON. Element texts that are whole decimal numbers become
// JSON integers; elements marked as lists ("class", "length") become arrays;
// embedded XML documents ("TextBox", "DCIList") become compact JSON text.
//
// Thread-safety: none needed; the conversion keeps no state.
#pragma once

#include <jansson.h>
#include <pugixml.hpp>

// The children and attributes of the element as a new JSON object (the
// element's own name is not part of it); the caller owns the result.
json_t *XmlNodeToJson(const pugi::xml_node &node);
