// Persistent storage behind the "#name" operators of scripts.
//
// OVSL_Storage is what a VM reads and writes named values through; the
// server supplies a persistent, shared implementation of its own (and does
// its own locking). OVSL_LocalStorage is the default a VM creates for itself:
// it lives as long as the VM and belongs to its thread.
//
// Values are copied in both directions: changing a value after writing it,
// or a value read back, never changes what is stored.
#pragma once

#include "ovsl-value.h"

class OVSL_VM;
class OVSL_LocalStorageMap;

class OVSL_Storage
{
 public:
   virtual ~OVSL_Storage() = default;
   // Stores a copy; a null pointer or a null value removes the entry.
   virtual void write(const wchar_t *name, OVSL_Value *value) = 0;
   // A new value of the given manager (caller releases it): a copy of the
   // stored value, or a null value when there is no entry.
   virtual OVSL_Value *read(const wchar_t *name, OVSL_ValueManager *vm) = 0;
};

class OVSL_LocalStorage : public OVSL_Storage
{
   OVSL_VM *m_vm;
   OVSL_LocalStorageMap *m_values;

 public:
   explicit OVSL_LocalStorage(OVSL_VM *vm);
   ~OVSL_LocalStorage() override;

   void write(const wchar_t *name, OVSL_Value *value) override;
   OVSL_Value *read(const wchar_t *name, OVSL_ValueManager *vm) override;
};
