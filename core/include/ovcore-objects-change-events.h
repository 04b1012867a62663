// The object model's own changes that become system events (an object
// deleted, a responsible user added, removed or retagged): the events folder
// builds and posts them, and installs its reporter at start-up. Until then,
// and in a process without event processing, the changes reach nobody.
//
// Thread-safety: installed on the start-up thread before any object exists;
// reports come from any thread.
#pragma once

#include <cstdint>

class NetObj;
struct ResponsibleUser;

enum class ResponsibleUserChangeKind
{
   ADDED,
   REMOVED,
   TAG_CHANGED
};

struct ResponsibleUserChange
{
   ResponsibleUserChangeKind kind;
   const NetObj &object;
   const ResponsibleUser &user;
   const wchar_t *userName;
   // The tag before a TAG_CHANGED; null otherwise.
   const wchar_t *previousTag;
   // The name of the user who made the change, "system" for the server.
   const wchar_t *operatorName;
};

struct ObjectChangeReporter
{
   // The object's deletion event (NetObj::getDeleteEventCode; 0 for the
   // generic one), posted before the object leaves the store.
   void (*objectDeleted)(const NetObj &object);
   void (*responsibleUserChanged)(const ResponsibleUserChange &change);
};

void SetObjectChangeReporter(const ObjectChangeReporter &reporter);
void ReportObjectDeleted(const NetObj &object);
void ReportResponsibleUserChange(const ResponsibleUserChange &change);
