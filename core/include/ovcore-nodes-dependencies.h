// Hands the object model the test of which nodes depend on a node
// (GetNodeDependencies in ovcore-objects-relations.h).
//
// Thread-safety: on the start-up thread, before any object exists.
#pragma once

void InstallNodeDependencyTest();
