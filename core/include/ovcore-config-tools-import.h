// What imports of exported configuration share: finding the objects an
// exported definition refers to on this server.
//
// Thread-safety: any thread; the lookups read the object indexes.
#pragma once

#include <ovuuid.h>

#include <cstdint>

class ImportContext;

// The object an export named by GUID, by the local-management flag (the
// server's own node) or by name, tried in that order within objectClass.
// 0 when none is found, which is told to the import's log: label names the
// kind of reference ("Source node"), referencedBy the definition holding it.
uint32_t ResolveImportedObjectReference(const uuid &guid, bool localManagement, const wchar_t *name, int objectClass,
                                        ImportContext *context, const wchar_t *label, const wchar_t *referencedBy);
