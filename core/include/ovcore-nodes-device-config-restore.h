// The restore of a device's configuration through its network device driver,
// from a stored backup or from a client's text.
//
// Thread-safety: restores of one node run one after another as background
// tasks on the pool "MAIN"; restores of different nodes run in parallel.
#pragma once

#include "ovcore-comm-device-backup.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class BackgroundTask;
class GenericClientSession;
class Node;

// Restores one of the source node's stored backups to the target: its
// startup configuration when useStartupConfig, else its running one. The
// drivers of both nodes must have the same name unless allowDriverMismatch.
// On CONFIG_RESTORE_STARTED the new task is stored in task.
uint32_t StartDeviceConfigRestoreFromBackup(GenericClientSession *session, const std::shared_ptr<Node> &target,
                                            const std::shared_ptr<Node> &source, int64_t backupId, bool useStartupConfig,
                                            bool allowDriverMismatch, std::shared_ptr<BackgroundTask> *task);

// Restores a configuration the client sent; the bytes stay the caller's.
uint32_t StartDeviceConfigRestoreFromText(GenericClientSession *session, const std::shared_ptr<Node> &target, const uint8_t *config,
                                          size_t size, std::shared_ptr<BackgroundTask> *task);

// The body of a restore task: pushes the configuration through the target's
// driver, reads the running configuration back, asks for a fresh backup and
// posts events 175 and then 176 or 177. sourceNodeId 0 and backupId 0 for a
// client's text. False when the restore failed, with the task marked failed.
bool RestoreDeviceConfig(const std::shared_ptr<Node> &target, const uint8_t *config, size_t size, uint32_t sourceNodeId,
                         const wchar_t *sourceNodeName, int64_t backupId, const wchar_t *userName, BackgroundTask *task);
