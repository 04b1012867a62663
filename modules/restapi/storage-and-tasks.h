// The server-wide facilities web clients share with scripts: the
// persistent storage of texts and the scheduler's tasks.
#pragma once

#include "restapi.h"

// Persistent storage: every route needs the persistent storage right.
int H_PersistentStorageList(Context *context);
int H_PersistentStorageDetails(Context *context);
int H_PersistentStorageSet(Context *context);
int H_PersistentStorageDelete(Context *context);

// Scheduled tasks: every route needs one of the three scheduled task
// rights, which then decide which tasks the user sees and manages.
int H_ScheduledTaskHandlerList(Context *context);
int H_ScheduledTaskList(Context *context);
int H_ScheduledTaskDetails(Context *context);
int H_ScheduledTaskCreate(Context *context);
int H_ScheduledTaskUpdate(Context *context);
int H_ScheduledTaskDelete(Context *context);
