// Helpers shared by the hello parser and the reply parser.
#pragma once

#include <ovnetconf.h>

// Parses the buffer into the document and returns its child element with the
// local name; an empty node, logged under the caller's name, when the data is
// not XML or has no such element.
pugi::xml_node NETCONF_ParseDocument(pugi::xml_document &doc, const char *data, size_t size, const char *rootName,
                                     const wchar_t *caller);
