// The internal calls of KestromEngine.MeshFilter, through the installed call.

#include "Runtime/Export/MeshFilterBindings.h"

#include "Runtime/Export/ExportUtility.h"

namespace
{

SetMeshFilterMeshFunction s_SetMesh = nullptr;

// The mesh's instance ID is read from its wrapper without converting it.
void MeshFilter_set_mesh(MonoObject* self, MonoObject* mesh)
{
    Object* filter = MonoObjectToObject(self);
    if (filter == nullptr || s_SetMesh == nullptr || !filter->IsDerivedFrom(ClassID(MeshFilter)))
    {
        RaiseNullObjectException();
        return;
    }
    s_SetMesh(*filter, mesh != nullptr ? GetWrapperInstanceID(mesh) : 0);
}

} // namespace

void SetScriptMeshFilterCall(SetMeshFilterMeshFunction setMesh)
{
    s_SetMesh = setMesh;
}

void RegisterMeshFilterBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("MeshFilter", "set_mesh", MeshFilter_set_mesh),
    };
    RegisterInternalCallTable(kCalls);
}
