// The sanitiser of uploaded SVG images: only a fixed set of drawing elements
// stays, without event handlers, links out of the document or style sheets
// that load or run anything.
//
// Thread-safety: any thread; each call works on its own file.
#pragma once

#include <string>

// Rewrites the file in place; false (the file left as it was) when it cannot
// be read, is no XML with an <svg> root, or cannot be written back.
bool SanitizeSVGFile(const wchar_t *path);
// The same for a document held in memory; false (output untouched) when it
// is no XML with an <svg> root.
bool SanitizeSVGData(const std::string &input, std::string *output);
