// The server's life: the passive start-up (Initialize), the activation that
// starts every worker (ActivateServer), the console loop that runs for the
// life of the server (Main) and the ordered shutdown. Also the shutdown
// reason and exit code. The component registry it fills, the thread pools it
// creates and the start-up completion it signals live in the kernel.
//
// Thread-safety: Initialize and Main run on the launcher's thread. Shutdown
// runs on whichever thread asked for it; AF_SHUTDOWN is set exactly once.
#pragma once

#include "ovcore-kernel-components.h"
#include "ovcore-kernel-server-key.h"
#include "ovcore-kernel-start-time.h"
#include "ovcore-kernel-startup-completion.h"
#include "ovcore-kernel-thread-pools.h"

#include <cstdint>
#include <ctime>

class String;

enum ShutdownReason : int32_t
{
   SHUTDOWN_DEFAULT = 0,
   SHUTDOWN_FROM_CONSOLE = 1,
   SHUTDOWN_FROM_REMOTE_CONSOLE = 2,
   SHUTDOWN_BY_SIGNAL = 3,
   SHUTDOWN_BY_SERVICE_MANAGER = 4
};

const wchar_t *GetShutdownReasonText(ShutdownReason reason);

// True when the server runs (or stands by in a cluster); false after logging
// why it did not start. Never ends the process.
bool Initialize();
bool ActivateServer();
// Stops the spare identifier marks' writer, shuts the connection pool
// down and unloads the database driver.
void ShutdownDatabase();

// Runs until the server stops; returns 0.
int Main(void *arg);
// Ends the process with the exit code unless AF_DAEMON is set.
void Shutdown();
void InitiateShutdownW(ShutdownReason reason);
void FastShutdown(ShutdownReason reason);
// In daemon mode Main returns once the shutdown has begun, on whatever
// thread it runs: the launcher waits here before the process ends.
void WaitForShutdownCompletion();
void SetServerExitCode(int code);
int GetServerExitCode();

// Gives the events subsystem the collectors of an event code's users above
// it: templates, conditions and data collection targets, then trap mappings
// and log parsers. Once, during start-up.
void RegisterEventReferenceCollectors();

// The "OVCP: ..." and "Built with: ..." lines of the version texts.
String GetServerBuildInfo();

