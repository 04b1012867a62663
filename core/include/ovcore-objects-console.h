// The object store and the object syncer as the server console shows them:
// object dumps, the parent tree of one object and the syncer's run times.
//
// Thread-safety: any console thread; objects are read through the global
// indexes and the syncer statistics under their lock.
#pragma once

#include <memory>

class NetObj;
class ServerConsole;

// One object by GUID or identifier, or every object whose name matches the
// filter as a wildcard pattern (every object without a filter, null).
void DumpObjects(ServerConsole *console, const wchar_t *filter);
// The common properties of the object, then those of its class.
void DumpObject(ServerConsole *console, const std::shared_ptr<NetObj> &object);
// The parent tree of the object named by identifier or name.
void ShowObjectParents(ServerConsole *console, const wchar_t *text);
void ShowSyncerStatistics(ServerConsole *console);
