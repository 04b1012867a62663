// A pugixml output sink for documents that go back into the database as
// wide text: the server's log parser transfer and the schema upgrades that
// rewrite stored XML print into it.
//
// Thread-safety: one writer for one document on one thread.
#pragma once

#include <ovstring.h>
#include <pugixml.hpp>

#include <string>

// Gathers the printed UTF-8 bytes and turns them into text whole, so that no
// character is split between two writes.
struct xml_string_writer : pugi::xml_writer
{
   std::string text; // UTF-8, in the order of the writes
   void write(const void *data, size_t size) override { text.append(static_cast<const char *>(data), size); }
   String wideText() const;
};
