// The steps of the store's activation that live in files of their own, and
// the walk over every object of the store that they and the store-wide
// operations share.
#pragma once

#include <functional>

class NetObj;

// Calls action for every object of a snapshot of the store.
void ForEachObject(const std::function<void(NetObj *)> &action);

// Expands the comment macros of every object again.
void ExpandAllCommentMacros();
