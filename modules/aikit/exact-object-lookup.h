// The look-up of an object that a change is about to be made to: the model
// names it by identifier or by its exact name, never by a likeness. A name
// that only resembles objects, or that several objects carry, gives the
// candidates the user may read and no object, so that nothing is changed
// on a guess.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <memory>
#include <string>

class NetObj;

// The object the member names: a JSON integer, or a text wholly read as a
// number in any base, is an identifier (of the class; -1 any); any other
// non-empty text is a name, equal without regard to case. Empty, with the
// object set, when exactly one object is named; otherwise the refusal:
// notFound when nothing comes near the name, else the candidates.
std::string FindExactObject(json_t *arguments, const char *member, int objectClass, uint32_t userId, const char *notFound,
                            std::shared_ptr<NetObj> *object);
// An object a request names beside the one it works on (a source node, a
// parent): found as FindExactObject finds it and refused with
// AI_ACCESS_DENIED, object left empty, unless the user holds the rights
// given, which are those the request needs on its own object. A change
// must not reach through an object its user could not change itself.
std::string FindSecondObject(json_t *arguments, const char *member, int objectClass, uint32_t userId, uint64_t rights,
                             const char *notFound, std::shared_ptr<NetObj> *object);
