// Device configuration backup, reached through the interface a server
// module supplies. Until a module supplies one every call answers that no
// provider is loaded.
//
// Thread-safety: any thread.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <ctime>

class Node;

// The last backup job of a node: errorCode 1 when no provider is loaded
// (status 2 then); status codes as the provider reports them.
struct DeviceBackupJobStatus
{
   uint32_t errorCode;
   int32_t status;
   time_t timestamp;
   String message;
};

DeviceBackupJobStatus CfgBackupGetLastJobStatus(const Node *node);
