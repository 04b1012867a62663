// The nodes' side of the SSH key store below: which nodes use a key, and
// the key taken off them when it is deleted.
//
// Thread-safety: install once at start-up; the node index is read from any
// thread.
#pragma once

void InstallNodeSshKeyUsers();
