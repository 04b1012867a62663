// Agent tunnels as the server console shows them. Until agent tunnels are
// built there are none, bound or unbound.
//
// Thread-safety: any console thread; the tunnel lists are read under their lock.
#pragma once

class ServerConsole;

// Two tables: bound tunnels with their nodes, then unbound tunnels.
void ShowAgentTunnels(ServerConsole *console);
