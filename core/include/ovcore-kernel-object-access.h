// The answer to whether a user holds access rights on an object, given by
// the security layer and asked for by the layers below it through hooks
// that layer installs.
#pragma once

enum class ObjectAccessCheck
{
   GRANTED,
   DENIED,
   NO_SUCH_OBJECT
};
