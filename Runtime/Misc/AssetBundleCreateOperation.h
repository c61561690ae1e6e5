#pragma once
// The asynchronous creation of an asset bundle from bytes: what a script's
// AssetBundleCreateRequest holds. The loader that makes bundles implements it.

#include "Runtime/Misc/PreloadManager.h"

class AssetBundle;

class AssetBundleCreateOperation : public AsyncOperation
{
public:
    // Null while there is none (not done, or the bytes were no bundle).
    virtual AssetBundle* GetAssetBundle() const = 0;
};
