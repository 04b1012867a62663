// What a sanitized SVG image may hold: the drawing elements and the
// attributes that only draw, style text that refers to nothing outside
// the document, and only the characters XML 1.0 allows. The sanitizer keeps what these allow and drops the rest; its
// fuzz target checks the sanitizer's output against them.
//
// Thread-safety: any thread; the tables are constant.
#pragma once

#include <string>

// Elements keep their children only when they are allowed; names are
// compared as written, so a prefixed or unknown name is not allowed.
bool IsAllowedSvgElement(const char *name);

// Whether the attribute may stay on the element, its value included: links
// only to a fragment of the document (or an embedded raster image, where the
// element shows images), namespace declarations only of SVG and XLink, and
// any other value only when it refers to nothing outside (as style text).
bool IsAllowedSvgAttribute(const char *element, const char *name, const char *value);

// Style text, read the way a browser's CSS tokenizer reads it (comments
// skipped, escapes decoded, names in any letter case), that imports a sheet
// or calls a function other than the drawing ones; url() passes only with a
// fragment of the same document.
bool StyleReachesOutside(const std::string &text);

// Drops every character XML 1.0 forbids and replaces what is no
// well-formed UTF-8 with U+FFFD; true when the text changed.
bool RemoveForbiddenXmlCharacters(std::string *text);
