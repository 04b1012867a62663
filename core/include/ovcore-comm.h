// Device communication and receivers: SSH keys, the SNMP trap,
// syslog, Windows event and OpenTelemetry log receivers, the built-in SNMP
// agent, agent tunnels and package deployment. Until these are built every
// call but the trap mappings' load, the SNMP trap listener's, the syslog
// service's, the Windows event and OpenTelemetry log processing's and the
// package deployment manager's loads, starts and stops nothing.
//
// Thread-safety: start calls run on the start-up thread, stop calls on the
// shutdown thread.
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <ovthread.h>

// Takes the device backup interface of the first loaded module whose
// interface initialises (ovcore-comm-device-backup.h); called during
// start-up after the modules are loaded.
void InitDeviceBackupInterface();
bool LoadSshKeys();
bool LoadTrapMappings();

void StartSnmpTrapReceiver();
void StopSnmpTrapReceiver();
// The port the trap receiver holds ("SNMP.Traps.ListenerPort" 0 binds any);
// 0 while it holds none.
uint16_t SnmpTrapReceiverListeningPort();
void StartSNMPAgent();
void StopSNMPAgent();
void StartSyslogServer();
void StopSyslogServer();
void StartWindowsEventProcessing();
void StopWindowsEventProcessing();
void StartOtelLogProcessing();
void StopOtelLogProcessing();
void StartPackageDeploymentManager();
void StopPackageDeploymentManager();

// The agent tunnel listener ("TunnelListener"); the handle is joined at shutdown.
THREAD StartTunnelListener();
// The port the tunnel listener holds; 0 while it holds none.
uint16_t AgentTunnelListeningPort();
void CloseAgentTunnels();

// Scheduled task handler "AgentTunnels.RenewCertificates".
void RenewAgentCertificatesTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
