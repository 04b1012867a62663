// Fills the object class registry (ovcore-objects-class-registry.h) from the
// folders that own the classes, in one order, with the order of the tree
// load, and tells the object store who makes a new object's data tables:
// the server's start-up calls it, and so does any test or tool that builds
// an object store without it.
//
// Thread-safety: call before any object is created, inserted, loaded or
// dumped; calling again is harmless.
#pragma once

void RegisterAllObjectClasses();
// Installs what the object model asks of the subsystems above it (its hooks
// and cleaners); RegisterAllObjectClasses calls it.
void RegisterObjectModelHooks();
