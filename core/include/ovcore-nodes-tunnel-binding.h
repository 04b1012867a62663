// The nodes' side of agent tunnels that the tunnel code reaches through
// hooks: the recorder of certificates issued over a tunnel, which sets the
// new tunnel on the node the certificate names, and the attacher that finds
// the node a new tunnel's client certificate (or its address) names.
//
// Thread-safety: installed on the start-up thread (ConnectServerFolders).
#pragma once

void InstallIssuedTunnelRecorder();
void InstallTunnelAttacher();
