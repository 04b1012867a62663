// Connects the placement of objects in racks to the racks themselves, at
// start-up, before any placement is checked.
#pragma once

void InstallRackExtentCheck();
