// The AI assistant's functions on the configuration backups of network
// devices, the "device-backup" skill: whether a node is backed up and how
// its last job went, its backups, one backup's configurations, a new job,
// and two backups side by side for the model to compare. They reach the
// backups only through the server's device backup interface.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <string>

std::string F_GetBackupStatus(json_t *arguments, uint32_t userId);
std::string F_GetBackupList(json_t *arguments, uint32_t userId);
std::string F_GetBackupContent(json_t *arguments, uint32_t userId);
std::string F_StartBackup(json_t *arguments, uint32_t userId);
std::string F_CompareBackups(json_t *arguments, uint32_t userId);
