// The store-wide rules about objects as members of the tree: which classes
// may be bound under which, the checks before a binding and before a
// deletion, which classes may be linked to assets and which are event
// sources. Server modules may admit further parent and child classes but
// cannot forbid a built-in pair.
//
// Thread-safety: any thread; the rules are constant apart from the zoning
// flag.
#pragma once

#include <cstdint>

class NetObj;

// parentClass -1: an object created without a parent.
bool IsValidParentClass(int childClass, int parentClass);
// Client result codes, RCC_SUCCESS when the binding or deletion may go ahead.
uint32_t ValidateObjectBinding(const NetObj &object, const NetObj &parent);
uint32_t ValidateObjectDeletion(const NetObj &object);
bool IsValidAssetLinkTargetClass(int objectClass);
bool IsEventSource(int objectClass);
