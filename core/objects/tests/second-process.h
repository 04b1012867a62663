// A second process reading what this one stored: a forked child with a
// database connection of its own (the pooled ones belong to the parent and
// must not be shared across the fork) runs the load and hands back the text
// it returns through a pipe.
#pragma once

#include <ovdb.h>

#include <functional>
#include <string>

// The child's text, or "<no pipe>", "<no connection>" or "<child failed>".
std::string LoadInSecondProcess(const std::function<std::string(db_handle_t *hdb)> &load);
