// Copies of test databases at the stages of their building, shared by the
// test programs of one run: a program whose fixture passes a stage that
// another program (or an earlier test) built already starts from the copy.
//
// SQLite keeps them as files in the folder OVDBMGR_FIXTURE_CACHE names
// (CTest empties it at the start and end of each run; without it, a folder
// of the program's own), PostgreSQL as databases of the test server, which
// new ones are created from as templates.
//
// No lock: a copy is made under a name nobody else uses and appears under
// its key in one step (a rename of the file, the commit of CREATE DATABASE),
// so a half-made copy is never found. Two programs that make the same one at
// once both succeed, and one copy stays. Safe from one thread at a time.
#pragma once

#include "tool-runner.h"
#include <string>

// The key of a stage: a digest of the key of the stage before it (empty for
// the first) and of what the stage does, so that the copy of a changed
// stage, or of any stage after it, is never found under the old key.
std::string SnapshotKey(const std::string &previous, const std::string &stage);

bool HasSnapshot(Engine engine, const std::string &key);

// Makes the database (no connection to it open) a copy of the snapshot;
// with an empty key, empty again. False when it could not.
bool RestoreSnapshot(const FreshDatabase &db, const std::string &key);

// Keeps a copy of the database (no connection to it open) under the key,
// unless one is there already. False when it could not, which costs only
// the sharing.
bool SaveSnapshot(const FreshDatabase &db, const std::string &key);
