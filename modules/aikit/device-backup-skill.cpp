// The function table of the "device-backup" skill, in the order the model
// sees it. The descriptions are the module's own until the skill gets its
// full table.
#include "device-backups.h"
#include "registration.h"

std::vector<AssistantFunction> DeviceBackupFunctions()
{
   AssistantFunctionParameter node("object", "Name or ID of the network device node (mandatory)");
   return {
       SkillFunction("get-backup-status", "Whether the device is registered for configuration backup and how its last backup job went",
                     {node}, F_GetBackupStatus),
       SkillFunction("get-backup-list", "Stored configuration backups of the device with their sizes and hashes", {node}, F_GetBackupList),
       SkillFunction("get-backup-content", "Running and startup configuration of one backup; binary ones come Base64-encoded",
                     {node, {"backupId", "ID of the backup (optional, default the latest)", "integer"}}, F_GetBackupContent),
       SkillFunction("start-backup", "Start a configuration backup job for the device", {node}, F_StartBackup),
       SkillFunction("compare-backups", "The running or startup configurations of two backups side by side, for comparison",
                     {node,
                      {"backupId1", "ID of the first backup (mandatory)"},
                      {"backupId2", "ID of the second backup (mandatory)"},
                      {"configType", "running or startup (optional, default running)"}},
                     F_CompareBackups)};
}
