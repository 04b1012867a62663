// The names of the columns every item kind stores, in the order
// DCObject::bindStoredColumns binds them, so that a kind's column list and
// its binding cannot drift apart.
#pragma once

#include <initializer_list>
#include <vector>

// The stored columns, with the kind's name for the transformation script
// column, then the kind's own columns; null-terminated, as DBPrepareMerge
// takes them.
std::vector<const wchar_t *> StoredColumnsThen(const wchar_t *transformationColumn, std::initializer_list<const wchar_t *> ownColumns);
