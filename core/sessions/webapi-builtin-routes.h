// The routes the core serves itself on the web API: the API's description,
// the high-availability status, and the login and logout that issue and
// revoke bearer tokens. A login with a second factor waits between its two
// steps as a pending request, which expires after a minute.
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <ctime>
#include <memory>

class Context;

// Once per process, so that a module that registers one of these paths
// later keeps its own handlers.
void RegisterBuiltInRoutes();

int GetRootDescription(Context *context);
int GetHAStatus(Context *context);
int PostLogin(Context *context);
int PostLogout(Context *context);

// Scheduler handler "RestAPI.CheckPendingLoginRequests": drops the pending
// logins created more than a minute ago.
void CheckPendingLoginRequests(const std::shared_ptr<ScheduledTaskParameters> &parameters);
// The clock of pending logins, for tests; null brings back the system clock.
void SetWebLoginClock(time_t (*clock)());
