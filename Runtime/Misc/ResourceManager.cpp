/*
 * Finds the engine's own assets by name and class, and serializes a separate map of named asset
 * references. InitializeResources has to run before any lookup: it turns each constant row into an
 * entry with a class ID and a reserved instance ID, then sorts the entries. GetResource
 * binary-searches them with the same ordering and resolves the instance ID to an object, and the
 * GetBuiltin functions call it with a fixed class. ResourceManager shares no state with that
 * table; its only data is the container it transfers.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeMultimap.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{

// The constant form of a row. The class is kept as text here and translated to an ID when the row
// is registered.
struct BuiltinResourceRow
{
    int localIdentifier;
    const char* name;
    const char* className;
};

// The rows in registration order: the shaders first, then the other assets.
// Their local identifiers are the places of the objects in the builtin
// resource file and never change.
const BuiltinResourceRow kBuiltinResourceRows[] = {
    {1, "Normal-DiffuseFast.shader", "Shader"},
    {2, "Normal-Bumped.shader", "Shader"},
    {3, "Normal-Glossy.shader", "Shader"},
    {4, "Normal-BumpSpec.shader", "Shader"},
    {5, "Normal-DiffuseDetail.shader", "Shader"},
    {6, "Normal-VertexLit.shader", "Shader"},
    {7, "Normal-Diffuse.shader", "Shader"},
    {8, "Normal-Parallax.shader", "Shader"},
    {9, "Normal-ParallaxSpec.shader", "Shader"},
    {10, "Illumin-Diffuse.shader", "Shader"},
    {11, "Illumin-Bumped.shader", "Shader"},
    {12, "Illumin-Glossy.shader", "Shader"},
    {13, "Illumin-BumpSpec.shader", "Shader"},
    {14, "Illumin-VertexLit.shader", "Shader"},
    {15, "Illumin-Parallax.shader", "Shader"},
    {16, "Illumin-ParallaxSpec.shader", "Shader"},
    {20, "Reflect-Diffuse.shader", "Shader"},
    {21, "Reflect-Bumped.shader", "Shader"},
    {22, "Reflect-Glossy.shader", "Shader"},
    {23, "Reflect-BumpSpec.shader", "Shader"},
    {24, "Reflect-VertexLit.shader", "Shader"},
    {25, "Reflect-BumpNolight.shader", "Shader"},
    {26, "Reflect-BumpVertexLit.shader", "Shader"},
    {27, "Reflect-Parallax.shader", "Shader"},
    {28, "Reflect-ParallaxSpec.shader", "Shader"},
    {30, "Alpha-Diffuse.shader", "Shader"},
    {31, "Alpha-Bumped.shader", "Shader"},
    {32, "Alpha-Glossy.shader", "Shader"},
    {33, "Alpha-BumpSpec.shader", "Shader"},
    {34, "Alpha-VertexLit.shader", "Shader"},
    {35, "Alpha-Parallax.shader", "Shader"},
    {36, "Alpha-ParallaxSpec.shader", "Shader"},
    {50, "AlphaTest-VertexLit.shader", "Shader"},
    {51, "AlphaTest-Diffuse.shader", "Shader"},
    {52, "AlphaTest-Bumped.shader", "Shader"},
    {53, "AlphaTest-Glossy.shader", "Shader"},
    {54, "AlphaTest-BumpSpec.shader", "Shader"},
    {60, "Shadow-ScreenBlur.shader", "Shader"},
    {61, "Camera-DepthTexture.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {63, "Internal-PrePassLighting.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {100, "Decal.shader", "Shader"},
    {101, "Flare.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {103, "skybox cubed.shader", "Shader"},
    {104, "skybox.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {200, "Particle Add.shader", "Shader"},
    {201, "Particle AddMultiply.shader", "Shader"},
    {202, "Particle AddSmooth.shader", "Shader"},
    {203, "Particle Alpha Blend.shader", "Shader"},
    {205, "Particle Multiply.shader", "Shader"},
    {206, "Particle MultiplyDouble.shader", "Shader"},
    {207, "Particle Premultiply Blend.shader", "Shader"},
    {208, "Particle VertexLit Blended.shader", "Shader"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10101, "Font.shader", "Shader"},

    {10001, "Soft.psd", "Texture2D"},
    {10100, "Arial.ttf", "Material"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10200, "Sphere.fbx", "Mesh"},
    {10202, "Cube.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10300, "Default-Particle.psd", "Texture2D"},
    {10301, "Default-Particle.mat", "Material"},
    {10302, "Default-Diffuse.mat", "Material"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {12000, "Terrain", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
};

// Together with a local identifier this path names one object to the persistent manager, so every
// row of the table must belong to this one file.
const char* const kBuiltinResourcePath = "Library/kestrom default resources";

// Names byte by byte as unsigned characters, then class IDs ascending.
bool IsOrderedBefore(const char* name, int classID, const char* otherName, int otherClassID)
{
    int comparison = std::strcmp(name, otherName);  // strcmp compares as unsigned char
    // A name alone does not identify a row: Arial.ttf appears as a Material, a Font and a
    // Texture2D, and the class ID decides among them. The sort and the search must both use this
    // function, or the search would miss rows that exist.
    return comparison < 0 || (comparison == 0 && classID < otherClassID);
}

} // namespace

// ---- BuiltinResourceManager ------------------------------------------------------

void BuiltinResourceManager::InitializeResources()
{
    // Has to be set before the loop, because RegisterResource reads m_ResourcePath to reserve the
    // instance IDs.
    m_ResourcePath = kBuiltinResourcePath;
    // This flag already lets lookups through, so nothing may call GetResource until the sort below
    // has finished. The entries are not cleared first either: a second call would append every row
    // again.
    m_Built = true;
    for (const BuiltinResourceRow& row : kBuiltinResourceRows)
        RegisterResource(row.localIdentifier, row.name, row.className);
    // The constant rows are not in name order, but the binary search in GetResource needs them so.
    // A row registered after this point would need another sort.
    std::sort(m_Resources.begin(), m_Resources.end(),
              [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b) {
                  return IsOrderedBefore(a.name, a.classID, b.name, b.classID);
              });
}

void BuiltinResourceManager::RegisterResource(int localIdentifier, const char* name, const char* className)
{
    BuiltinResourceEntry entry;
    entry.name = name;
    // A class name without an ID does not stop the registration; the entry is still added, with
    // the value this call returns.
    entry.classID = Object::StringToClassID(className);
    entry.localIdentifier = localIdentifier;
    // Reserves the ID without loading: the object is read on first lookup.
    entry.instanceID = GetPersistentManager().GetInstanceIDFromPathAndFileID(m_ResourcePath, localIdentifier);
    m_Resources.push_back(entry);
}

Object* BuiltinResourceManager::GetResource(int classID, const std::string& name)
{
    // Before InitializeResources has run, the answer is null with no error logged.
    if (!m_Built)
        return nullptr;
    const char* key = name.c_str();
    // Finds the first entry that does not sort before the wanted pair. The name and the class ID
    // take part together, so a search for the Font called Arial.ttf passes over entries of that
    // name with lower class IDs.
    auto row = std::lower_bound(m_Resources.begin(), m_Resources.end(), classID,
                                [key](const BuiltinResourceEntry& entry, int keyClassID) {
                                    return IsOrderedBefore(entry.name, entry.classID, key, keyClassID);
                                });
    // The search returns a neighbour when the pair is absent, so both parts are compared again.
    // Asking for Cube.fbx as a Shader (48) passes the Mesh row (43) of that name, lands on
    // Cylinder.fbx and returns null.
    if (row == m_Resources.end() || row->classID != classID || std::strcmp(row->name, key) != 0)
        return nullptr;

    // The entry holds just the reserved ID; this is where the object itself is fetched, and on
    // first use read from the file.
    Object* object = PPtr<Object>::FromInstanceID(row->instanceID).Resolve();
    // The row had to match the class ID exactly, but the object may also be of a class derived
    // from it.
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    // Reached when the table has the row but the object is null or of an unrelated class. An
    // unknown name has already been answered without a message, so this error points at the
    // resource file and not at the caller's spelling.
    ErrorString("The resource " + name + " could not be loaded from the resource file!");
    return nullptr;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Constructed on the first call, and empty then: the rows arrive with InitializeResources,
    // which the caller of that function has to run separately.
    static BuiltinResourceManager s_BuiltinResourceManager;
    return s_BuiltinResourceManager;
}

Object* GetBuiltinMaterial(const std::string& name)
{
    // The name is the one in the table, extension included, such as Default-Diffuse.mat. The match
    // is case-sensitive.
    return GetBuiltinResourceManager().GetResource(ClassID(Material), name);
}

Object* GetBuiltinMesh(const std::string& name)
{
    // Sphere.fbx and New-Sphere.fbx are different rows, so the prefix matters.
    return GetBuiltinResourceManager().GetResource(ClassID(Mesh), name);
}

Object* GetBuiltinShader(const std::string& name)
{
    // Expects the file name from the table, such as Internal-BlitCopy.shader, and not the name a
    // shader may declare inside its source.
    return GetBuiltinResourceManager().GetResource(ClassID(Shader), name);
}

// ---- ResourceManager -------------------------------------------------------------

ResourceManager::ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode)
{
}

ResourceManager::~ResourceManager() = default;

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The container is a multimap, so one name may stand for several references; code that reads
    // it must not expect a single entry per name.
    TransferAssociativeKeepingEntries(m_Container, "m_Container", transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)
