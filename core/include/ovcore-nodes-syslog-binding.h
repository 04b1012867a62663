// The nodes' side of binding syslog records, which the syslog service
// reaches through a hook: the node of an id, with the record counted on it
// and the zone, name and code page the record takes from it.
//
// Thread-safety: installed on the start-up thread (ConnectServerFolders).
#pragma once

void InstallSyslogSenderBinder();
