// Script classes of small value types: InetAddress and MacAddress (network
// addresses), GeoLocation (a position with its source and time) and Range
// (an arithmetic sequence that "foreach" walks).
//
// Each object owns a private copy of its native value, made when the object
// is created and freed with the last object on it; objects never change
// after creation, so none of these classes has a settable attribute.
//
// Thread-safety: the class singletons hold no state of their own and are
// shared by every VM; objects belong to the thread of their VM.
#pragma once

#include "ovsl-object.h"
#include <ovgeolocation.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>

class OVSL_InetAddressClass : public OVSL_Class
{
 public:
   OVSL_InetAddressClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
   void toString(StringBuffer *buffer, OVSL_Object *object) override;

   // A new object value in the VM holding a copy of the address.
   static OVSL_Value *createObject(OVSL_VM *vm, const InetAddress &address);
};

class OVSL_GeoLocationClass : public OVSL_Class
{
 public:
   OVSL_GeoLocationClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
   void toString(StringBuffer *buffer, OVSL_Object *object) override;

   // A new object value in the VM holding a copy of the location.
   static OVSL_Value *createObject(OVSL_VM *vm, const GeoLocation &location);
};

class OVSL_MacAddressClass : public OVSL_Class
{
 public:
   OVSL_MacAddressClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
   void toString(StringBuffer *buffer, OVSL_Object *object) override;

   // A new object value in the VM holding a copy of the address.
   static OVSL_Value *createObject(OVSL_VM *vm, const MacAddress &address);
};

// Iterable: "foreach" over a Range object walks its elements.
class OVSL_RangeClass : public OVSL_Class
{
 public:
   OVSL_RangeClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
   void toString(StringBuffer *buffer, OVSL_Object *object) override;
   OVSL_Value *getNext(OVSL_Object *object, OVSL_Value *current) override;
};

extern OVSL_InetAddressClass g_ovslInetAddressClass;
extern OVSL_GeoLocationClass g_ovslGeoLocationClass;
extern OVSL_MacAddressClass g_ovslMacAddressClass;
extern OVSL_RangeClass g_ovslRangeClass;
