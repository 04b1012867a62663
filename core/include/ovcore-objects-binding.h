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
#include <memory>

class GenericClientSession;
class NetObj;
class SharedString;

// parentClass -1: an object created without a parent.
bool IsValidParentClass(int childClass, int parentClass);
// Client result codes, RCC_SUCCESS when the binding or deletion may go ahead.
uint32_t ValidateObjectBinding(const NetObj &object, const NetObj &parent);
uint32_t ValidateObjectDeletion(const NetObj &object);
bool IsValidAssetLinkTargetClass(int objectClass);
bool IsEventSource(int objectClass);

// Binds the child below the parent or unbinds it, on a client's behalf
// (the caller checks the rights), with what that means for templates and
// clusters; each success leaves two audit records through the session, the
// parent's first. removeConflicts: a template bind replaces the templates
// of its exclusion group on the child instead of refusing with
// RCC_TEMPLATE_EXCLUSION_GROUP_CONFLICT (conflictingTemplateName, when
// given, then names the one in the way). removeDCI: a template unbind also
// deletes the template's items from the child.
uint32_t ChangeObjectBinding(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, bool bind, bool removeConflicts,
                             bool removeDCI, GenericClientSession *session, SharedString *conflictingTemplateName);
