// Rows for seeded faults in any table of the real schema: the columns the
// test names get its values, every other column that must not be NULL gets
// 0 (or an empty text), and primary key columns a value unique in the run.
#pragma once

#include <ovdb.h>
#include <map>
#include <string>

bool InsertSeedRow(db_handle_t *db, bool postgres, const std::string &table, const std::map<std::string, std::string> &values);
