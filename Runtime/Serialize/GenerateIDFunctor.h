#pragma once
// Called by PPtrRemapTransfer for every object reference it visits, with the
// meta flags in effect; returns the instance ID the reference is to hold.

#include "Runtime/Serialize/SerializeTypes.h"

class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() {}
    virtual SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags) = 0;
};
