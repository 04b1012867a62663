// The sanitiser of uploaded SVG images: only a fixed set of drawing elements
// and attributes stays, without links out of the document or style text
// that loads or runs anything. Any image an upload or an import brings in
// is sanitised when its type or its content says SVG, whatever the other
// one claims.
//
// Thread-safety: any thread; each call works on its own data.
#pragma once

#include <cstddef>
#include <string>

// The sanitized form of the document; false (output untouched) when it is
// no XML document of one <svg> element, or nests deeper than any drawing.
bool SanitizeSVGData(const std::string &input, std::string *output);

// Whether the media type is SVG's: its type and subtype (before any
// parameter, trimmed) are "image/svg+xml" in any letter case.
bool IsSvgMediaType(const wchar_t *mediaType);

// Whether a browser or an XML reader could take the bytes for SVG: after an
// optional byte order mark, white space, XML declaration, comments,
// processing instructions and document type, the first element is an svg
// one (under any prefix), or the bytes parse as XML with an svg element.
bool LooksLikeSvg(const void *data, size_t size);
