// A server object with the identity and class a test gives it, as the object
// store and a derived class would set them.
#pragma once

#include <ovcore-objects-netobj.h>
#include <ovtext.h>

class TestObject : public NetObj
{
 public:
   TestObject(uint32_t objectId, const wchar_t *objectName, int objectClass = OBJECT_GENERIC, const uuid &objectGuid = uuid::generate())
       : m_objectClass(objectClass)
   {
      id = objectId;
      guid = objectGuid;
      wcslcpy(name, objectName, NAME_SIZE);
   }

   int getObjectClass() const override { return m_objectClass; }

 private:
   int m_objectClass;
};
