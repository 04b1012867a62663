// The cluster controller's pieces as its files and tests share them: the
// identity files of the node, the hooks the lease manager calls, and the
// process exit into standby.
//
// Thread-safety: the identity functions run on the start-up thread; the
// hooks run on the lease manager's threads; the rest on any thread.
#pragma once

#include <ovcore-kernel-ha-controller.h>
#include <ovuuid.h>

#include <cstddef>
#include <cstdint>

// "<data folder>/<name>" into buffer (MAX_PATH characters).
void HAIdentityFilePath(const wchar_t *dataDir, const wchar_t *name, wchar_t *path);
// Binds the node to the database with this server ID on the first start
// and refuses a database of another cluster later; false, logged, when the
// start-up must stop.
bool HABindClusterIdentity(const wchar_t *dataDir, uint64_t serverId);
// The node GUID kept across restarts; a new one is made and saved when the
// file is missing or unreadable. False, logged, when it cannot be saved.
bool HAObtainNodeGuid(const wchar_t *dataDir, uuid *guid);

// Hooks of the lease manager.
void HAOnPromotion(int64_t term);
[[noreturn]] void HAOnFence(const wchar_t *reason);

const HAControllerServices &HAGetControllerServices();
// Starts "OnPromoteCommand" without waiting; the demote hook waits for it.
void HAStartPromoteHook();
// Ends a promote-hook process still running and forgets it.
void HADiscardPromoteHook();
// Closes the log and ends the process at once with the code that makes it
// restart into standby: nothing more may reach the database.
[[noreturn]] void HAExitIntoStandby();
