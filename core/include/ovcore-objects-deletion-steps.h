// What the layers above the object model undo when an object is about to
// be deleted (the links of assets to it): each adds its step at start-up,
// and NetObj::prepareForDeletion runs them in the order added, after its
// hook script and deletion event.
//
// Thread-safety: added on the start-up thread before any object exists.
#pragma once

class NetObj;

using ObjectDeletionStep = void (*)(NetObj &object);

// A step added before is not added again.
void AddObjectDeletionStep(ObjectDeletionStep step);
