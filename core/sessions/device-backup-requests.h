// Clients that start a device's configuration backup, read the stored
// backups of a node and restore one, or a text of their own, to a device.
// The backups belong to the module's provider and the restore to its
// background task; these requests check rights and translate results.
#pragma once

class ClientSession;
class OVCPMessage;

// Device configuration backups: a job, the stored backups, a restore.
void HandleStartDeviceConfigBackup(ClientSession &session, const OVCPMessage &request);
void HandleGetLastDeviceConfigBackup(ClientSession &session, const OVCPMessage &request);
void HandleGetDeviceConfigBackups(ClientSession &session, const OVCPMessage &request);
void HandleGetDeviceConfigBackup(ClientSession &session, const OVCPMessage &request);
void HandleRestoreDeviceConfig(ClientSession &session, const OVCPMessage &request);
