// The hardware and software columns of a data export's object inventory,
// read from the object's own class, each copied under its lock.
#pragma once

#include <ovstring.h>

#include <array>

class NetObj;

// hardware_type to hypervisor_type of "objects.csv": fourteen texts, empty
// where the object's class gives no such value.
using InventoryColumns = std::array<String, 14>;

InventoryColumns ReadInventoryColumns(const NetObj &object, bool anonymize);
