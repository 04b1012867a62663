// The function table of the "device-backup" skill, as the model sees it.
#include "device-backups.h"
#include "registration.h"

// Each function takes a node in "object" and, through its handler, checks the user's rights on
// that node before it touches a backup. The table itself grants nothing.
std::vector<AssistantFunction> DeviceBackupFunctions()
{
   // The last argument tells functions that read from the one that acts: "start-backup" alone is
   // marked SKILL_CHANGES, since it starts a job on the device. A new function needs the mark that
   // fits its handler. A model would usually call "get-backup-list" first, as its "id" values are
   // what the content and comparison functions accept as backup IDs.
   return {SkillFunction("get-backup-status", "Check if a device is registered for configuration backup and get last backup job status.",
                         {{"object", "name or ID of a node (mandatory)"}}, F_GetBackupStatus, SKILL_READS),
           SkillFunction("get-backup-list",
                         "Get list of available configuration backups for a device with timestamps, sizes, and SHA-256 hashes.",
                         {{"object", "name or ID of a node (mandatory)"}}, F_GetBackupList, SKILL_READS),
           SkillFunction(
               "get-backup-content",
               "Get full configuration content from a specific backup or the latest backup. Returns both running and startup configs.",
               {{"object", "name or ID of a node (mandatory)"},
                {"backupId", "backup ID to retrieve (optional, defaults to latest backup)", "integer"}},
               F_GetBackupContent, SKILL_READS),
           SkillFunction("start-backup", "Trigger an immediate device configuration backup job. Device must be registered for backup.",
                         {{"object", "name or ID of a node (mandatory)"}}, F_StartBackup, SKILL_CHANGES),
           SkillFunction("compare-backups", "Get two backup configurations side by side for diff comparison.",
                         {{"object", "name or ID of a node (mandatory)"},
                          {"backupId1", "first backup ID (mandatory)"},
                          {"backupId2", "second backup ID (mandatory)"},
                          {"configType", "config type to compare: running or startup (default: running)"}},
                         F_CompareBackups, SKILL_READS)};
}
