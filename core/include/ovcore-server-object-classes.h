// Fills the object class registry (ovcore-objects-class-registry.h) from the
// folders that own the classes, in one order: the server's start-up calls
// it, and so does any test or tool that builds an object store without it.
//
// Thread-safety: call before any object is inserted, loaded or dumped;
// calling again is harmless.
#pragma once

void RegisterAllObjectClasses();
