// The radios rows of an access point or a wireless node (radios, keyed by
// owner_id), the BSSID as 12 hexadecimal digits.
//
// Thread-safety: the caller guards the list.
#pragma once

#include <ovarray.h>
#include <ovsrv-wireless.h>

#include <cstdint>

struct db_handle_t;

// Replaces the owner's rows with one per radio; false at the first failure.
bool SaveRadioRows(db_handle_t *hdb, uint32_t ownerId, const StructArray<RadioInterfaceInfo> &radios);
// Appends the owner's radios; false when the select fails.
bool LoadRadioRows(db_handle_t *hdb, uint32_t ownerId, StructArray<RadioInterfaceInfo> *radios);
