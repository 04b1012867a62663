// The nodes' side of agent tunnel binding that the tunnel code reaches
// through a hook: the recorder of certificates issued over a tunnel, which
// sets the new tunnel on the node the certificate names.
//
// Thread-safety: installed on the start-up thread (ConnectServerFolders).
#pragma once

void InstallIssuedTunnelRecorder();
