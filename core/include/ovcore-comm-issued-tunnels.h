// How a certificate the server issued to an agent over its tunnel reaches
// the node it was issued for (the certificate's OU, the node's GUID): that
// node takes the new tunnel GUID (the certificate's CN) and the
// certificate's subject. The nodes install the recorder at start-up;
// before that an issued certificate changes no node.
//
// Thread-safety: installed on the start-up thread before any tunnel is
// accepted; recording runs on the tunnel's receiver.
#pragma once

#include <ovuuid.h>

typedef void (*IssuedTunnelRecorder)(const uuid &nodeGuid, const uuid &tunnelGuid, const wchar_t *certificateSubject);

void SetIssuedTunnelRecorder(IssuedTunnelRecorder recorder);
void RecordIssuedTunnel(const uuid &nodeGuid, const uuid &tunnelGuid, const wchar_t *certificateSubject);
