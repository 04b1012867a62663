// The index of nodes by the data their agents' certificates are mapped by
// (subject, public key or common name, one index per mapping method), so
// that an agent presenting a certificate finds its node.
//
// Thread-safety: one mutex guards the index; any thread.
#pragma once

#include <memory>

class Node;

// Methods from this value up do not use the index.
#define CERT_MAPPING_METHODS_INDEXED 4

// Removes the node from under the old method and data (when the data is
// given and the method is indexed), then adds it under the new ones (same
// conditions). An entry of another node under the old key stays.
void UpdateCertificateMappingIndex(const std::shared_ptr<Node> &node, int oldMethod, const wchar_t *oldData, int newMethod,
                                   const wchar_t *newData);
// Empty when no node is mapped under that method and data.
std::shared_ptr<Node> FindNodeByCertificateMapping(int method, const wchar_t *data);
