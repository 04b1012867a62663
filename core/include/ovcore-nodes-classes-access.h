// Hands the classes what they ask of a node they hold as a NetObj
// (ovcore-classes-node-access.h).
//
// Thread-safety: on the start-up thread, before any object exists.
#pragma once

void InstallClassesNodeAccess();
