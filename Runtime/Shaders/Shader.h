#pragma once
// Shader: the asset holding shader source text. Its text is parsed into a
// ShaderKit::IntShader whenever the asset is loaded or its text set; when
// the text fails to parse, or nothing in it can run on this device, the
// asset uses the one process-wide default shader, which draws flat magenta.
// Materials register with the shader they use. Main thread, except the
// threaded-load reset.

#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstddef>
#include <string>

class ChannelAssigns;
namespace Kestrom
{
class Material;
}
namespace ShaderKit
{
class IntShader;
class Pass;
class PropertySheet;
} // namespace ShaderKit

class Shader : public TextAsset
{
    DECLARE_OBJECT_CLASS(Shader, TextAsset)
    DECLARE_OBJECT_SERIALIZE()

public:
    Shader(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Loading thread: a shader still on the default drops it and waits for
    // its parse on the main thread (AwakeFromLoad, or the first lookup).
    void AwakeFromLoadThreaded() override;
    // The name written after "Shader" in the text, not the object's name.
    const char* GetName() const override { return m_ShaderName.c_str(); }
    const std::string& GetDeclaredName() const override { return m_ShaderName; }
    // Stores the text unchecked and parses it; true when the shader can run
    // (it is not the default shader).
    bool SetScriptText(const std::string& text) override;

    void Parse(const char* text, size_t length);
    // Subshader choice, queue and the shadow passes.
    void PostLoad();
    bool IsSupported() const;
    bool NeedsParsing() const { return m_NeedsParsing; }
    // While its own text is parsed a shader is not found by name.
    bool IsParsing() const { return m_IsParsing; }

    // The parsed shader (the default one when this cannot run); parsed
    // first when it waits for its parse.
    ShaderKit::IntShader* GetShaderKitShader();
    // The shader name the parsed shader's "Dependency" of that name gives;
    // empty when it names none.
    std::string GetDependency(const std::string& name);
    ShaderKit::PropertySheet* CreatePropertySheet();
    // The bindings to draw with, or null when the pass draws nothing (or
    // there is no such pass, or no device).
    const ChannelAssigns* ApplyPass(int subShaderIndex, int passIndex, const ShaderKit::PropertySheet* sheet);
    // Whether a draw with the pass under the sheet changes nothing
    // (ShaderKit::Pass::DrawsNothing); false when there is no such pass.
    bool PassDrawsNothing(int subShaderIndex, int passIndex, const ShaderKit::PropertySheet* sheet,
                          bool vertexAlphaIsZero = false);
    // Whether every pass of the first subshader draws nothing under the
    // sheet, as the drawers that apply them all (GUI quads) need.
    bool DrawsNothing(const ShaderKit::PropertySheet* sheet, bool vertexAlphaIsZero = false);
    int GetSubShaderWithTagValue(int tagID, int valueID);
    ShaderKit::Pass* GetPassWithLightMode(const char* lightMode);
    ShaderKit::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    ShaderKit::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    int GetRenderQueue();

    void AddUser(ListNode<Kestrom::Material>& node) { m_Users.push_back(node); }
    size_t GetUserCount() const { return m_Users.size(); }

    // The shared default shader asset, made on first use (hide flags 13).
    static Shader* GetDefault();
    static ShaderKit::IntShader* GetDefaultShaderKitShader();
    // Shutdown: the default shader and its parsed form, the program cache,
    // then the ShaderKit's tables.
    static void StaticCleanup();

protected:
    ~Shader() override;

private:
    // The pass, or null when either index is out of range.
    ShaderKit::Pass* FindPass(int subShaderIndex, int passIndex);
    void ClearShadowPasses();
    void UseParseResult(ShaderKit::IntShader* result);

    ShaderKit::IntShader* m_IntShader;
    bool m_OwnsIntShader = false; // false for the shared default
    ShaderKit::Pass* m_ShadowCasterPass = nullptr;
    ShaderKit::Pass* m_ShadowCollectorPass = nullptr;
    List<Kestrom::Material> m_Users;
    std::string m_ShaderName;
    bool m_NeedsParsing = false;
    bool m_IsParsing = false;
};

// The default shader's text: one pass of constant magenta.
extern const char kDefaultShaderText[];
