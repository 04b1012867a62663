// What the installed SSH key users (SetSshKeyUsers) answer; before they are
// installed no node uses any key.
//
// Thread-safety: any thread, once installed at start-up.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint32_t> NodesUsingSshKey(uint32_t keyId);
bool IsSshKeyUsedByOrThrough(uint32_t keyId, uint32_t nodeId);
void ReleaseSshKeyFromNodes(uint32_t keyId);
