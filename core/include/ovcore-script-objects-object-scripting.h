// Hands the object model its scripting (ovcore-objects-scripting.h): the
// script class "NetObj" and the run of an object's hook scripts.
//
// Thread-safety: on the start-up thread, before any object exists.
#pragma once

void InstallObjectScripting();
