#pragma once
// Kestrom::Material: binds a shader to property values. The values saved
// with the asset live in a KestromPropertySheet (textures, floats and
// colours by property name); the runtime sheet that passes read is built
// from the shader's defaults plus the saved values on first use, and every
// setter updates both. A material sits in its shader's user list and caches
// its render queue. Main thread only.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class ChannelAssigns;
class Shader;
class Texture;
namespace ShaderKit
{
class PropertySheet;
}

// A property name as stored: its text, registered again as it is read.
struct SerializedPropertyName
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    SerializedPropertyName() = default;
    explicit SerializedPropertyName(FastPropertyName name) : id(name) {}
    bool operator<(const SerializedPropertyName& other) const { return id < other.id; }

    FastPropertyName id;
};

struct KestromTexEnv
{
    static const char* GetTypeString() { return "KestromTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Texture> m_Texture;
    Vector2f m_Scale = Vector2f(1.0f, 1.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);
    Vector2f pivot = Vector2f(0.0f, 0.0f); // not stored
    float rotation = 0.0f;                  // degrees; not stored
};

struct KestromPropertySheet
{
    static const char* GetTypeString() { return "KestromPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    typedef std::map<SerializedPropertyName, KestromTexEnv> TexEnvMap;
    typedef std::map<SerializedPropertyName, float> FloatMap;
    typedef std::map<SerializedPropertyName, ColorRGBAf> ColorMap;

    void Clear();

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};

namespace Kestrom
{

class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    Material(BaseAllocator* allocator, ObjectCreationMode mode);

    // ---- Creation -------------------------------------------------------------------------------

    static Material* CreateMaterial();
    static Material* CreateMaterialFromShader(Shader* shader, int hideFlags);
    static Material* CreateCopy(const Material& material, int hideFlags);
    // About what CreateCopy makes of this material: its saved property maps
    // copied entry by entry and the sheet built from them.
    size_t GetCopyBytes() const;
    // The process-wide material of empty slots (no shader: the default shader).
    static Material* GetDefaultMaterial();
    // The renderer's own copy of material (null: "Default-Diffuse.mat"),
    // made on first request; renderer may be null.
    static Material* GetInstantiatedMaterial(Material* material, Object* renderer, bool allowInEditMode);

    // ---- Shader ---------------------------------------------------------------------------------

    void SetShader(Shader* shader);
    // The bound shader, or the default shader when there is none.
    Shader* GetShader() const;
    const std::string* GetShaderDependency(const std::string& name) const;

    // ---- Runtime sheet --------------------------------------------------------------------------

    void BuildProperties();
    void ClearProperties();
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override { ClearProperties(); }
    int GetRenderQueue();
    size_t GetRuntimeMemorySize() const override;
    ShaderKit::PropertySheet& GetProperties()
    {
        EnsureProperties();
        return *m_RuntimeProperties;
    }
    bool HasRuntimeProperties() const { return m_RuntimeProperties != nullptr; }

    // ---- Passes ---------------------------------------------------------------------------------

    int GetPassCount();
    const ChannelAssigns* SetPass(int passIndex);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);
    // Whether drawing with that pass under this material's values changes
    // nothing on the target (a pass blended by a zero alpha); a drawer that
    // gives every vertex a zero alpha says so.
    bool PassDrawsNothing(int passIndex, Shader* shader, int subShaderIndex, bool vertexAlphaIsZero = false);
    // The same for every pass of the material's own shader.
    bool DrawsNothing(bool vertexAlphaIsZero = false);

    // ---- Values ---------------------------------------------------------------------------------

    bool HasProperty(FastPropertyName id);
    float GetFloat(FastPropertyName id);
    void SetFloat(FastPropertyName id, float value);
    ColorRGBAf GetColor(FastPropertyName id);
    void SetColor(FastPropertyName id, const ColorRGBAf& color);
    void SetColorComponent(FastPropertyName id, int component, float value);
    // The saved texture (a texture set only at run time is not saved).
    Texture* GetTexture(FastPropertyName id);
    void SetTexture(FastPropertyName id, Texture* texture);
    void SetTextureScale(FastPropertyName id, const Vector2f& scale);
    void SetTextureOffset(FastPropertyName id, const Vector2f& offset);
    void SetTextureRotation(FastPropertyName id, float degrees);
    // 0-1 scale x/y, 2-3 offset x/y.
    void SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value);

    const KestromPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    KestromPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    int GetOwnerRenderer() const { return m_OwnerRenderer; }
    // The shader user list node (tests, the shader's list).
    const ListNode<Material>& GetUserNode() const { return m_UserNode; }

    // Every live material drops its runtime sheet (after an unload).
    static void ClearAllProperties();

protected:
    ~Material() override;

private:
    void EnsureProperties()
    {
        if (m_RuntimeProperties == nullptr)
            BuildProperties();
    }
    void AddDefaultsOfShader(Shader& shader);
    void ApplySavedValues();
    Shader* ResolveShader() const;

    PPtr<Shader> m_Shader;
    ShaderKit::PropertySheet* m_RuntimeProperties = nullptr;
    int m_Queue;
    int m_OwnerRenderer = 0;
    KestromPropertySheet m_SavedProperties;
    ListNode<Material> m_UserNode;
};

// A renderer's property overrides: entries of (property ID, type, payload)
// packed in bytes, type 0 a float (12 bytes), 1 a vector (24), 2 a matrix
// (72). Only the runtime sheet changes; an unknown type or an entry that
// runs past usedLength ends the walk.
void ApplyPropertyBlock(const uint8_t* block, size_t usedLength, Material& material);

} // namespace Kestrom

using Kestrom::Material;
