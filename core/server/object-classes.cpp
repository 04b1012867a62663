// The composition of the object class registry: each folder registers the
// classes it owns, in the order read here.
#include "ovcore-server-object-classes.h"

#include "ovcore-business.h"
#include "ovcore-classes.h"
#include "ovcore-nodes.h"

void RegisterAllObjectClasses()
{
   RegisterObjectModelHooks();
   RegisterClassesObjectClasses();
   RegisterBusinessObjectClasses();
   RegisterNodeObjectClasses();
}
