// What the action registry shares with the action import: the change lock
// that keeps names unique, the lookups a change makes and the commit that
// saves a record before it replaces the registered one.
//
// Thread-safety: the commit runs only under the change lock; the lookups run
// anywhere.
#pragma once

#include "ovcore-events-actions.h"

#include <ovmutex.h>

// Held by every change of the registry for its whole run.
class ActionChangeLock
{
 public:
   ActionChangeLock();

 private:
   LockGuard m_guard;
};

// The action of that name, letter case ignored; null when none.
std::shared_ptr<Action> FindActionByName(const wchar_t *name);
// Null when no action has the GUID.
std::shared_ptr<Action> FindActionWithGuid(const uuid &guid);
// Saves the record, then registers it in place of the one of its identifier
// and tells every session with the change code; false, with nothing
// changed, when the save fails.
bool CommitAction(const std::shared_ptr<Action> &action, uint32_t code);
