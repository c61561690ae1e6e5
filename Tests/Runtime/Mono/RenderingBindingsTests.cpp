// The rendering, screen and preference internal calls through the runtime:
// the registered names against the managed API's tables, then one table of
// calls per class family, run by a test script on live, destroyed and null
// receivers (Scripts/RenderingCalls.cs).

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RegisterAnimationClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/MeshBindings.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Export/iPhoneBindings.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/RegisterParticleClasses.h"
#include "Runtime/GUI/RegisterGUIClasses.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CloneObject.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/PlatformDependent/iPhonePlayer/TemporaryUserDefaults.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tests/Runtime/Serialize/SerializeTestUtility.h"

namespace
{

// The rendering classes join the registry before the runtime's engine start.
class RenderingClassesEnvironment : public testing::Environment
{
public:
    // The class registrations come before LoadedManager(), whose call brings the engine up,
    // because a class registered afterwards would be missing from what that start sees. A new
    // component class used by these tests belongs here as well, above the last line.
    void SetUp() override
    {
        RegisterRenderingClasses();
        RegisterParticleClasses();
        // For the copy walk's probe of a text's material and an animation.
        RegisterGUIClasses();
        RegisterAnimationClasses();
        ScriptingTestRuntime::Get().LoadedManager();
    }
};
// The environment is added while static objects are constructed, so it is in place before the test
// program runs its first test. GoogleTest takes ownership of the pointer and deletes it, so
// nothing here may free it. The constant exists to give the call a place to run.
testing::Environment* const s_RenderingEnvironment =
    testing::AddGlobalTestEnvironment(new RenderingClassesEnvironment);

// One row of the expectation table. The order of the members carries no meaning, since the test
// sorts a copy before comparing, so a row can follow the order of the managed class.
struct ClassCalls
{
    // The bare class name, without namespace: RegisteredMembers puts "KestromEngine." before it
    // and "::" after it.
    const char* className;
    std::vector<std::string> members;
};

// The members the managed API declares as internal calls, class by class.
const ClassCalls kExpectedCalls[] = {
    {"Graphics", {"DrawTexture"}},
    {"Material",
     {"set_shader", "INTERNAL_CALL_SetColor", "GetColor", "SetTexture", "GetTexture",
      "INTERNAL_CALL_SetTextureOffset", "INTERNAL_CALL_SetTextureScale"}},
    {"Mesh",
     {"Internal_Create",
      "INTERNAL_CALL_Clear",
      "get_vertices",
      "set_vertices",
      "get_normals",
      "set_normals",
      "get_tangents",
      "set_tangents",
      "get_uv",
      "set_uv",
      "get_uv2",
      "set_uv2",
      "get_colors",
      "set_colors",
      "get_boneWeights",
      "set_boneWeights",
      "get_bindposes",
      "set_bindposes",
      "INTERNAL_get_bounds",
      "INTERNAL_set_bounds",
      "get_vertexCount",
      "get_subMeshCount",
      "set_subMeshCount",
      "get_triangles",
      "set_triangles",
      "GetTriangles",
      "SetTriangles",
      "GetTriangleStrip",
      "SetTriangleStrip",
      "SetTrianglesDontRebuildCollisionTriangles",
      "INTERNAL_CALL_RecalculateBounds",
      "INTERNAL_CALL_RecalculateNormals",
      "INTERNAL_CALL_Optimize",
      "CombineMeshes"}},
    {"MeshFilter", {"get_sharedMesh", "set_sharedMesh", "set_mesh", "get_mesh"}},
    {"ParticleEmitter", {"set_emit", "get_minEmission", "get_maxEmission", "Emit2"}},
    {"PlayerPrefs",
     {"DeleteKey", "HasKey", "GetString", "GetFloat", "GetInt", "TrySetSetString", "TrySetFloat",
      "TrySetInt"}},
    {"Renderer",
     {"get_enabled", "set_enabled", "get_material", "set_material", "get_sharedMaterial",
      "set_sharedMaterial", "get_materials", "get_bounds"}},
    {"RenderTexture", {"Internal_GetWidth", "Internal_GetHeight"}},
    {"Screen", {"get_width", "get_height", "get_orientation", "set_orientation"}},
    {"Shader", {"Find"}},
    {"SkinnedMeshRenderer", {"get_sharedMesh", "set_sharedMesh", "set_bones"}},
    {"Texture", {"set_wrapMode", "Internal_GetWidth", "Internal_GetHeight"}},
    {"Texture2D", {"Internal_Create", "INTERNAL_CALL_SetPixel", "SetPixels", "Apply", "LoadImage"}},
};

// Finds the registered calls of one class by their prefix and returns the member parts, sorted. A
// class with no registered calls gives an empty vector, which then differs from its row in the
// table.
std::vector<std::string> RegisteredMembers(const std::string& className)
{
    // The closing "::" keeps classes apart whose names begin alike. Without it
    // "KestromEngine.Mesh" would also match "KestromEngine.MeshFilter::get_mesh", and "Texture"
    // would take in the calls of "Texture2D".
    const std::string prefix = "KestromEngine." + className + "::";
    std::vector<std::string> members;
    for (const char* name : GetRegisteredInternalCallNames())
    {
        const std::string fullName = name;
        // Comparing from position 0 is well defined for a name shorter than the prefix too: the
        // whole name is compared and found different. For "KestromEngine.Shader::Find" the prefix
        // is cut off and "Find" remains.
        if (fullName.compare(0, prefix.size(), prefix) == 0)
            members.push_back(fullName.substr(prefix.size()));
    }
    // Sorting removes the effect of registration order but keeps duplicates, so a call registered
    // twice makes the vectors differ in length and the comparison fails.
    std::sort(members.begin(), members.end());
    return members;
}

// Comparing whole vectors catches both directions: a declared call with no registration, and a
// registered call the table does not list. A class absent from the table is not looked at, so a
// newly bound class needs a row of its own.
TEST(RenderingRegistration, EachClassRegistersExactlyTheCallsItsManagedClassDeclares)
{
    for (const ClassCalls& expected : kExpectedCalls)
    {
        std::vector<std::string> sorted = expected.members;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, RegisteredMembers(expected.className)) << expected.className;
    }
}

// The records scripts hand over in place (64-bit: references of 8 bytes)
// match their native mirrors; Touch and BoneWeight keep the device's 32 bytes.
TEST(RenderingRegistration, InPlaceRecordsMatchTheRuntimesLayout)
{
    // The layout checks read the loaded managed classes, so LoadedManager() has to have found the
    // engine assembly first. The three helpers compare a group of records each. The two sizes
    // below are then checked directly against the number 32.
    const CommonScriptingClasses& common = ScriptingTestRuntime::Get().LoadedManager().GetCommonClasses();
    EXPECT_TRUE(CheckMeshScriptLayouts(common));
    EXPECT_TRUE(CheckGraphicsScriptLayout(common));
    EXPECT_TRUE(CheckKeyboardScriptLayout(common.iPhoneKeyboard));
    uint32_t alignment = 0;
    EXPECT_EQ(32, mono_class_value_size(common.boneWeight, &alignment));
    // Touch is looked up by name in the image that holds BoneWeight. The fatal check on the result
    // matters because the size query after it would otherwise be given a null class.
    MonoClass* touch =
        mono_class_from_name(mono_class_get_image(common.boneWeight), "KestromEngine", "Touch");
    ASSERT_NE(nullptr, touch);
    EXPECT_EQ(32, mono_class_value_size(touch, &alignment));
}

// Gives each test a screen, a Mesa device and a script mapper, and a way to run a method of the
// script class RenderingCalls. Most tests build native objects, pass their wrappers to one script
// method and compare the text it returns, one line a call. Some then check the native objects for
// what the text cannot show.
class RenderingBindingsTest : public ObjectMakingTest
{
protected:
    void SetUp() override
    {
        // A failed fatal check in SetUp skips the test body, but TearDown still runs. The scripts
        // image comes first because no test here can do anything without it.
        ASSERT_NE(ScriptingTestRuntime::Get().TestScriptsImage(), nullptr);
        CreateScreenManager();
        // The Screens script reads this size back as "640 x 960", so changing it means changing
        // that expectation too.
        GetScreenManager().SetScreenSize(640, 960);
        // Shaders and textures on a real device: a pass runs only where one does.
        std::string error;
        ASSERT_TRUE(m_Mesa.Create(16, error)) << error;
        m_Mapper = Make<ScriptMapper>();
        // MaterialsAndShaders later fills this mapper with a name table, which the script's Find
        // calls then search. The other tests leave it empty.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
    }
    void TearDown() override
    {
        // Teardown runs from users to what they use. Game objects go first, and the context lets
        // go of the mapper before the base class cleans up. The screen manager and the shader
        // statics follow, and the device goes after them, so graphics resources are released while
        // it still exists.
        for (GameObject* gameObject : m_GameObjects)
            DestroyGameObjectHierarchy(*gameObject);
        SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
        ObjectMakingTest::TearDown();
        DestroyScreenManager();
        Shader::StaticCleanup();
        m_Mesa.Destroy();
        // These are strong handles, so a wrapper whose handle was not freed here would stay in the
        // managed heap for the rest of the test program.
        for (uint32_t handle : m_Held)
            mono_gchandle_free(handle);
    }

    // Runs one script method and returns its text. The arguments must follow the order of the
    // method's parameters. Wrappers are passed as they are, as Mono expects for reference types,
    // and a null entry arrives as a null reference. A method without parameters gets a null array
    // instead of the data pointer of an empty vector.
    std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* exception = nullptr;
        MonoObject* result = ScriptingTestRuntime::Get().InvokeTestMethod(
            "RenderingCalls", method, arguments.empty() ? nullptr : arguments.data(), &exception);
        // An exception must not leave the script method. The ones a binding throws are expected in
        // the returned text, as lines of the form "call ! ExceptionType: message", so one that
        // arrives here means the script itself broke off and the remaining calls did not run.
        EXPECT_EQ(nullptr, exception) << method;
        return MonoStringToCpp(reinterpret_cast<MonoString*>(result));
    }

    // The closing nullptr ends the list of component names. The game object is noted for TearDown,
    // which destroys it, so a test must not destroy it a second time. The reference stays valid
    // when the vector grows, because the vector holds pointers.
    GameObject& MakeGameObject(const char* component)
    {
        GameObject* gameObject = CreateGameObject("Drawn", "Transform", component, nullptr);
        m_GameObjects.push_back(gameObject);
        return *gameObject;
    }
    // The wrapper of a component whose game object is gone, kept alive until the test ends.
    template <class T> MonoObject* DestroyedComponent(const char* component)
    {
        // The order matters: the wrapper is fetched while the component still lives, and the
        // handle is taken before the game object goes. Afterwards the managed object is still
        // there without a native one behind it, which is the receiver that scripts see as
        // destroyed. This game object is not put in m_GameObjects, because it is already gone when
        // the function returns.
        GameObject* gameObject = CreateGameObject("Gone", "Transform", component, nullptr);
        MonoObject* wrapper = ObjectToMonoObject(gameObject->QueryComponent<T>());
        m_Held.push_back(mono_gchandle_new(wrapper, false));
        DestroyGameObjectHierarchy(*gameObject);
        return wrapper;
    }
    // The same for an object that belongs to no game object, such as a material or a texture. The
    // native pointer given in is dead after the call, so the caller may go on using just the
    // returned wrapper.
    MonoObject* DestroyedObject(Object* object)
    {
        MonoObject* wrapper = ObjectToMonoObject(object);
        m_Held.push_back(mono_gchandle_new(wrapper, false));
        DestroySingleObject(object);
        return wrapper;
    }

    // The name matters in tests that print it: a copy made from material "A" is expected back as
    // "A (Instance)".
    Material* MakeMaterial(const char* name)
    {
        Material* material = Make<Material>();
        material->SetName(name);
        return material;
    }

    // Has to outlive the objects that hold graphics resources, which is why TearDown destroys it
    // explicitly, after them, and does not leave it to the destructor.
    MesaDevice m_Mesa;
    ScriptMapper* m_Mapper = nullptr;
    // The living game objects of the test, with their components. TearDown destroys them before
    // anything else.
    std::vector<GameObject*> m_GameObjects;
    // Garbage collector handles of the wrappers whose native objects were destroyed. Without them
    // a collection during the script's run could take a wrapper that native code alone still
    // points to.
    std::vector<uint32_t> m_Held;
};

// The script makes its own textures and also gets these two. "Sealed" is the one it applies with
// Apply(false, true), after which writing pixels or applying again throws with that name in the
// message. "textures left = 0" shows that the refused 10001 x 4 texture leaves no object behind,
// and "as a Texture = 32" reads the render texture's width through its base class.
TEST_F(RenderingBindingsTest, Textures)
{
    Texture2D* unreadable = Texture2D::CreateForScript(2, 2, 4, false);
    unreadable->SetName("Sealed");
    RenderTexture* renderTexture = Make<RenderTexture>();
    renderTexture->SetWidth(32);
    renderTexture->SetHeight(16);

    LogCapture log;
    EXPECT_EQ(
        "8 x 4 = 8 x 4\n"
        "Texture2D(10001, 4) ! KestromException: Failed to create texture because of invalid parameters.\n"
        "textures left = 0\n"
        "SetPixel = done\n"
        "SetPixels mip 3 = done\n"
        "Apply = done\n"
        "wrapMode 1 = done\n"
        "LoadImage(garbage) = true\n"
        "garbage size = 8 x 8\n"
        "LoadImage(null) = true\n"
        "Apply(false, true) = done\n"
        "SetPixel after ! KestromException: Texture 'Sealed' is not readable, the texture memory can not be "
        "accessed from scripts. You can make the texture readable in the Texture Import Settings.\n"
        "SetPixels after ! KestromException: Texture 'Sealed' is not readable, the texture memory can not be "
        "accessed from scripts. You can make the texture readable in the Texture Import Settings.\n"
        "Apply after ! KestromException: Texture 'Sealed' is not readable, the texture memory can not be "
        "accessed from scripts. You can make the texture readable in the Texture Import Settings.\n"
        "width of the destroyed ! NullReferenceException: \n"
        "SetPixel on the destroyed ! NullReferenceException: \n"
        "LoadImage on the destroyed ! NullReferenceException: \n"
        "render texture = 32 x 16\n"
        "as a Texture = 32\n",
        Call("Textures", {ObjectToMonoObject(unreadable), ObjectToMonoObject(renderTexture)}));
    // CreateForScript is not Make, so the test destroys this texture itself. The render texture
    // came from Make and is left to the fixture.
    DestroySingleObject(unreadable);
}

// Lets a script fill a mip level and reads the level back natively, since the script's "done" says
// nothing about the stored bytes.
TEST_F(RenderingBindingsTest, SetPixelsOfAMipLevelWritesItsWholeBlock)
{
    LogCapture log;
    MonoObject* wrapper =
        ScriptingTestRuntime::Get().InvokeTestMethod("RenderingCalls", "MipTexture", nullptr);
    Texture2D* texture = static_cast<Texture2D*>(MonoObjectToObject(wrapper));
    ASSERT_NE(nullptr, texture);
    // The message on the right is evaluated only when the check fails, so the first entry is read
    // just when the log has one.
    EXPECT_EQ(0u, log.Size()) << log.Entries()[0].message;
    // Level 3 of 8 x 4 is 1 x 1 and holds the one blue pixel.
    uint8_t pixel[4] = {};
    // The levels of 8 x 4 are 8 x 4, 4 x 2, 2 x 1 and 1 x 1: each side is halved and stops at 1.
    // Level 3 therefore needs 4 bytes, the size of the buffer. The buffer starts as zeros, so the
    // 255 expected below must come from the texture. Checking byte 0 as well tells blue from red
    // if the channels were swapped.
    ASSERT_TRUE(texture->GetPixels32Decompressed(3, pixel));
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[2]);
    DestroySingleObject(texture);
}

// The shader's Properties block supplies the starting values, so "color before" is the default 1 1
// 1 1 of _Color. A property the shader does not have reads as 0 0 0 0, or as null for a texture.
// The byte pair C3 A9 is the UTF-8 form of é, which checks property names outside ASCII.
TEST_F(RenderingBindingsTest, MaterialsAndShaders)
{
    Shader* shader = Make<Shader>();
    shader->SetScriptText("Shader \"VertexLit\" { Properties { _Color (\"Main\", Color) = (1,1,1,1) "
                          "_MainTex (\"Base\", 2D) = \"white\" {} } SubShader { Pass { } } }");
    // Pairs of a shader reference and its name, in the form in which the mapper stores them.
    // Writing them to bytes and reading those into the mapper fills its table through its own
    // loading code, so the test needs no setter for it.
    std::vector<std::pair<ShaderReference, std::string>> names = {
        {ShaderReference(shader->GetInstanceID()), "VertexLit"}};
    std::vector<UInt8> bytes = WriteToBytes(names);
    ReadObjectFromVector(*m_Mapper, bytes);
    Material* material = MakeMaterial("Lit");
    material->SetShader(shader);
    MonoObject* deadWrapper = DestroyedObject(MakeMaterial("Gone"));
    Texture2D* texture = Texture2D::CreateForScript(2, 2, 4, false);

    LogCapture log;
    EXPECT_EQ("color before = 1 1 1 1\n"
              "color = done\n"
              "color = 0.25 0.5 0.75 1\n"
              "GetColor(_Missing) = 0 0 0 0\n"
              "SetColor(long name) = done\n"
              "GetColor(long name) = 1 0 0 1\n"
              "SetColor(\xC3\xA9) = done\n"
              "GetColor(\xC3\xA9) = 1 1 1 1\n"
              "mainTexture = done\n"
              "mainTexture is it = true\n"
              "SetTexture(null) = done\n"
              "mainTexture = null\n"
              "GetTexture(_Missing) = null\n"
              "SetTextureOffset = done\n"
              "SetTextureScale = done\n"
              "shader null = done\n"
              "color on the destroyed ! NullReferenceException: \n"
              "GetTexture on the destroyed ! NullReferenceException: \n"
              "SetTextureScale on the destroyed ! NullReferenceException: \n"
              "Find(VertexLit) = VertexLit (KestromEngine.Shader)\n"
              "Find( VertexLit) = VertexLit (KestromEngine.Shader)\n"
              "Find(nothing) = null\n"
              "Find(null) = null\n",
              Call("Materials", {ObjectToMonoObject(material), deadWrapper, ObjectToMonoObject(texture)}));
    DestroySingleObject(texture);
}

// Runs the renderer calls on a live, an empty and a destroyed renderer, then the skinned
// renderer's mesh and bones. The calls build on one another: "materials = 1" comes after the
// script has assigned a material to a renderer that had none.
TEST_F(RenderingBindingsTest, RenderersAndSkinnedRenderers)
{
    MeshRenderer* renderer = MakeGameObject("MeshRenderer").QueryComponent<MeshRenderer>();
    SkinnedMeshRenderer* skinned =
        MakeGameObject("SkinnedMeshRenderer").QueryComponent<SkinnedMeshRenderer>();
    // Any Transform can serve as a bone. The mesh filter is there because MakeGameObject wants a
    // component name.
    Transform* bone = MakeGameObject("MeshFilter").QueryComponent<Transform>();
    Material* first = MakeMaterial("First");
    Mesh* mesh = Make<Mesh>();

    LogCapture log;
    EXPECT_EQ(
        "enabled = true\n"
        "enabled false = done\n"
        "enabled after = false\n"
        "sharedMaterial of none = null\n"
        "sharedMaterial on none = done\n"
        "materials = 1\n"
        "three materials = done\n"
        "sharedMaterial is first = true\n"
        "sharedMaterial null = done\n"
        "sharedMaterial = null\n"
        "enabled of the destroyed ! NullReferenceException: \n"
        "material of the destroyed ! NullReferenceException: \n"
        "sharedMaterial on the destroyed ! NullReferenceException: \n"
        "skinned sharedMesh = null\n"
        "skinned sharedMesh = done\n"
        "skinned sharedMesh is it = true\n"
        "bones = done\n"
        "bones null = done\n",
        Call("Renderers", {ObjectToMonoObject(renderer), ObjectToMonoObject(first), nullptr, nullptr,
                           DestroyedComponent<MeshRenderer>("MeshRenderer"), ObjectToMonoObject(skinned),
                           ObjectToMonoObject(bone), ObjectToMonoObject(mesh)}));
    // The script's last word on enabled was false. Reading the native flag shows that the setter
    // reached the renderer and was not just echoed by the getter.
    EXPECT_FALSE(renderer->GetEnabled());
    // Reading material gave the renderer its own copy; assigning it back kept it.
    EXPECT_NE(first->GetInstanceID(), renderer->GetMaterials()[0].GetInstanceID());
    // "bones null" is the last call on the skinned renderer, so an empty list here means that a
    // null array clears the bones set just before it.
    EXPECT_TRUE(skinned->GetBones().empty());
}

// The script sets three elements: the bone, null and the bone again. A null keeps its place as
// instance ID 0 and a repeated bone is kept twice. If either were dropped, later bones would move
// to other indices and vertex weights that name bones by index would point at the wrong ones.
TEST_F(RenderingBindingsTest, SkinnedBonesKeepOneReferencePerElement)
{
    SkinnedMeshRenderer* skinned =
        MakeGameObject("SkinnedMeshRenderer").QueryComponent<SkinnedMeshRenderer>();
    Transform* bone = MakeGameObject("MeshFilter").QueryComponent<Transform>();
    MonoObject* exception = nullptr;
    void* arguments[] = {ObjectToMonoObject(skinned), ObjectToMonoObject(bone)};
    // Called directly and not through Call, which would read the result as a string. The fatal
    // checks after it guard the three element reads below.
    ScriptingTestRuntime::Get().InvokeTestMethod("RenderingCalls", "SetBones", arguments, &exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_EQ(3u, skinned->GetBones().size());
    EXPECT_EQ(bone->GetInstanceID(), skinned->GetBones()[0].GetInstanceID());
    EXPECT_EQ(0, skinned->GetBones()[1].GetInstanceID());
    EXPECT_EQ(bone->GetInstanceID(), skinned->GetBones()[2].GetInstanceID());
}

// The three slots have to exist before they are filled by index. Reading materials gives each slot
// a copy of its own, shown by the "(Instance)" suffix. Once R is put in through sharedMaterial,
// which changes the first slot alone, material reads as a copy of R.
TEST_F(RenderingBindingsTest, SharedMaterialOnThreeReplacesTheFirstAndMaterialsAreInstances)
{
    MeshRenderer* renderer = MakeGameObject("MeshRenderer").QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(3);
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
        renderer->SetMaterial(MakeMaterial(names[i]), i);
    Material* replacement = MakeMaterial("R");

    LogCapture log;
    EXPECT_EQ("first = true\n"
              "count = 3\n"
              "copies = A (Instance) | B (Instance) | C (Instance)\n"
              "copies again = true\n"
              "material = R (Instance)\n",
              Call("SharedMaterialOfThree", {ObjectToMonoObject(renderer), ObjectToMonoObject(replacement)}));
    // The copies were made by the calls and not by Make, so they are destroyed here, one for each
    // of the three slots.
    for (const PPtr<Material>& instance : renderer->GetMaterials())
        DestroySingleObject(instance.Resolve());
}

// A camera's culling step hands its mask to the scripts' terrains, never a mask of 0.
TEST_F(RenderingBindingsTest, CullingHandsTheCameraMaskToTheScriptsTerrains)
{
    // The hook is shared by all cameras, so it is set for this test and cleared after the last
    // cull. Left in place, it would send the culling of cameras in later tests to the scripts as
    // well.
    GetCameraCullHooks().cullAllTerrains = &CallScriptCullAllTerrains;
    Camera* camera = MakeGameObject("Camera").QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    // Three masks go in and two come out. 0x5 arrives as 5, 0 is not passed on, and 0xFFFFFFFF
    // arrives as -1 because the script's mask is a signed 32-bit integer.
    for (UInt32 mask : {0x5u, 0u, 0xFFFFFFFFu})
    {
        camera->SetCullingMask(mask);
        camera->StandaloneCull();
    }
    GetCameraCullHooks().cullAllTerrains = nullptr;
    EXPECT_EQ(Call("TakeCulledTerrainMasks"), "5 -1");
}

// Follows one quad of 4 vertices through the calls. A refused array is logged and not thrown, so
// its line still says "done" and the next line shows the old data. The strip [0, 1, 3, 2] reads
// back as [0, 1, 3, 3, 1, 2]: its second triangle 1, 3, 2 has two corners swapped, so both
// triangles face the same way. 65,536 vertices are refused and leave 4, while 65,535 are accepted.
TEST_F(RenderingBindingsTest, Meshes)
{
    LogCapture log;
    EXPECT_EQ("vertexCount = 4\n"
              "triangles = [0, 1, 2, 0, 2, 3]\n"
              "bounds = (0.5, 0.5, 0) (0.5, 0.5, 0)\n"
              "colors of none = []\n"
              "normals of none = []\n"
              "colors = done\n"
              "colors = 4 1 0 0 1\n"
              "colors too short = done\n"
              "colors null = done\n"
              "colors after null = 0\n"
              "uv = done\n"
              "uv = (1, 1)\n"
              "uv2 too long = done\n"
              "normals = done\n"
              "normals = (0, 0, 1)\n"
              "tangents null ! NullReferenceException: \n"
              "tangents = done\n"
              "tangents = 4\n"
              "seven indices = done\n"
              "triangles kept = 6\n"
              "index past the vertices = done\n"
              "subMeshCount 2 = done\n"
              "SetTriangleStrip = done\n"
              "GetTriangleStrip(1) = [0, 1, 3, 2]\n"
              "GetTriangleStrip(0) = []\n"
              "GetTriangles(1) = [0, 1, 3, 3, 1, 2]\n"
              "submesh out of range = done\n"
              "SetTrianglesDontRebuild = done\n"
              "subMeshCount = 2\n"
              "triangles of two = [0, 1, 2, 0, 2, 3, 0, 1, 2]\n"
              "boneWeights = done\n"
              "boneWeights = 4\n"
              "bindposes = done\n"
              "bindposes = 2\n"
              "bounds = done\n"
              "bounds set = (1, 1, 1) (0.5, 0.5, 0.5)\n"
              "RecalculateBounds = done\n"
              "bounds again = (0.5, 0.5, 0) (0.5, 0.5, 0)\n"
              "Optimize = done\n"
              "65,536 vertices = done\n"
              "vertexCount = 4\n"
              "65,535 vertices = done\n"
              "vertexCount = 65535\n"
              "Clear = done\n"
              "vertexCount cleared = 0\n"
              "vertices null on the destroyed ! NullReferenceException: \n"
              "vertices on the destroyed ! NullReferenceException: \n"
              "colors on the destroyed ! NullReferenceException: \n"
              "Clear on the destroyed ! NullReferenceException: \n",
              Call("Meshes"));
    // These checks carry the other half of the result, because the returned text does not tell a
    // refused call from a successful one.
    EXPECT_TRUE(
        log.Contains("Mesh.colors is out of bounds. The supplied array needs to be the same size as the "
                     "Mesh.vertices array."));
    // Written by the script's "uv2 too long" call: the log counts the texture coordinate sets from
    // zero, so the managed uv2 appears as uv1.
    EXPECT_TRUE(log.Contains("Mesh.uv1 is out of bounds."));
    // Seven indices make two triangles with one index left over. The call is refused as a whole,
    // and "triangles kept = 6" shows the earlier list untouched.
    EXPECT_TRUE(log.Contains(
        "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."));
    // With 4 vertices the valid indices run from 0 to 3.
    EXPECT_TRUE(
        log.Contains("Failed setting triangles. Some indices are referencing out of bounds vertices."));
    EXPECT_TRUE(log.Contains("Failed setting triangles. Submesh index is out of bounds."));
    EXPECT_TRUE(log.Contains("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
}

// Both ways of combining keep the 8 vertices. Merging leaves one submesh, and keeping the parts
// separate gives two. A null array is accepted and leaves a mesh with no vertices.
TEST_F(RenderingBindingsTest, CombineMeshesMergesByDefaultAndSkipsMissingMeshes)
{
    LogCapture log;
    EXPECT_EQ("merged = done\n"
              "merged = 8 1 (1.5, 0.5, 0)\n"
              "apart = done\n"
              "apart = 8 2 (1.5, 0.5, 0)\n"
              "null = done\n"
              "null = 0\n",
              Call("Combine"));
}

// sharedMesh hands out the assigned mesh itself, while the first read of mesh replaces it with a
// copy named "Quad Instance". The second half checks how the two setters differ when they are
// given a destroyed mesh.
TEST_F(RenderingBindingsTest, MeshFilters)
{
    MeshFilter* filter = MakeGameObject("MeshFilter").QueryComponent<MeshFilter>();
    LogCapture log;
    EXPECT_EQ("sharedMesh of none = null\n"
              "sharedMesh = done\n"
              "sharedMesh is it = true\n"
              "mesh = Quad Instance\n"
              "mesh is a copy = true\n"
              "mesh = it = done\n"
              "mesh is it = true\n"
              "sharedMesh of the destroyed ! NullReferenceException: \n"
              "mesh on the destroyed ! NullReferenceException: \n",
              Call("Filters", {ObjectToMonoObject(filter), DestroyedComponent<MeshFilter>("MeshFilter")}));

    void* arguments[] = {ObjectToMonoObject(filter)};
    MonoObject* goneID =
        ScriptingTestRuntime::Get().InvokeTestMethod("RenderingCalls", "ShareDestroyed", arguments);
    // The script returns the destroyed mesh's instance ID as a boxed int, and unboxing gives a
    // pointer to the value inside the box. sharedMesh keeps that ID even though nothing lives
    // behind it. The check against 0 rules out that both sides agree merely because both are
    // empty.
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(goneID)), filter->GetSharedMesh().GetInstanceID());
    EXPECT_NE(0, filter->GetSharedMesh().GetInstanceID());
    ScriptingTestRuntime::Get().InvokeTestMethod("RenderingCalls", "AssignDestroyed", arguments);
    // Assigning a destroyed mesh through mesh stores no reference at all. The ID was not 0 before
    // this call, so the 0 must have come from it.
    EXPECT_EQ(0, filter->GetSharedMesh().GetInstanceID());
}

// The script turns emission off before it calls Emit, so the test also shows that particles can be
// emitted by hand while the emitter is off.
TEST_F(RenderingBindingsTest, EmittersEmitAtMostTheirMaximumAndNothingForANegativeCount)
{
    ParticleEmitter* emitter =
        MakeGameObject("EllipsoidParticleEmitter").QueryComponent<ParticleEmitter>();
    ASSERT_NE(nullptr, emitter);
    emitter->SetEmission(2.0f, 5.0f);
    emitter->SetEnergy(10.0f, 10.0f);
    // Particles that are already there are counted first, so the limits below apply to what the
    // script adds.
    const size_t before = emitter->GetParticles().size();
    EXPECT_EQ("emission = 2 5\n"
              "emit false = done\n"
              "Emit() = done\n"
              "Emit(-1) = done\n"
              "Emit(3) = done\n"
              "minEmission of the destroyed ! NullReferenceException: \n"
              "Emit on the destroyed ! NullReferenceException: \n"
              "emit on the destroyed ! NullReferenceException: \n",
              Call("Particles", {ObjectToMonoObject(emitter),
                                 DestroyedComponent<ParticleEmitter>("EllipsoidParticleEmitter")}));
    EXPECT_FALSE(emitter->IsEmitting());
    // Emit() gave 2 to 4 (a value in [2, 5) cut toward zero), Emit(-1) none, Emit(3) three.
    const size_t emitted = emitter->GetParticles().size() - before;
    // The lower limit is 2 + 0 + 3 = 5. The upper one is 5 + 0 + 3 = 8, which takes the configured
    // maximum at its full value. A range is needed because Emit() picks its count at random.
    EXPECT_GE(emitted, 5u);
    EXPECT_LE(emitted, 8u);
}

// One object has a mesh filter and a renderer, the other a renderer alone. A unit quad has its
// centre at (0.5, 0.5, 0), so 2.5 is that centre moved by 2 along x, which shows that the bounds
// are in world space. Disabling the renderer does not change them, and without a mesh they are
// zero.
TEST_F(RenderingBindingsTest, RendererBoundsAreTheRenderersOrTheMeshsInTheWorld)
{
    GameObject& drawn = MakeGameObject("MeshFilter");
    ASSERT_NE(nullptr, AddComponent(drawn, ClassID(MeshRenderer), nullptr, nullptr));
    GameObject& bare = MakeGameObject("MeshRenderer");
    EXPECT_EQ("with a mesh = (2.5, 0.5, 0) (0.5, 0.5, 0)\n"
              "disabled = done\n"
              "disabled = (2.5, 0.5, 0) (0.5, 0.5, 0)\n"
              "without a mesh = (0, 0, 0) (0, 0, 0)\n"
              "of the destroyed ! NullReferenceException: \n",
              Call("RendererBounds", {ObjectToMonoObject(drawn.QueryComponent<MeshRenderer>()),
                                      ObjectToMonoObject(bare.QueryComponent<MeshRenderer>()),
                                      ObjectToMonoObject(drawn.QueryComponent<MeshFilter>()),
                                      DestroyedComponent<MeshRenderer>("MeshRenderer")}));
}

// Starts from portrait, which the script reads as 1. It then requests 3, 7 and -1, and the setter
// returns normally for each of them.
TEST_F(RenderingBindingsTest, ScreenSizeAndOrientationOutsideTheSixIgnored)
{
    GetScreenManager().SetScreenOrientation(kPortrait);
    EXPECT_EQ("size = 640 x 960\n"
              "orientation = 1\n"
              "orientation 3 = done\n"
              "orientation 7 = done\n"
              "orientation -1 = done\n",
              Call("Screens"));
    // The value 3 is landscape left. That it is still the requested orientation after 7 and -1
    // shows that those two changed nothing.
    EXPECT_EQ(kLandscapeLeft, GetScreenManager().GetRequestedOrientation());
}

// A missing texture (null or destroyed) is refused with the drawing
// routine's log; a destroyed material falls back to the default one.
TEST_F(RenderingBindingsTest, DrawTextureRefusesMissingTexturesAndDefaultsItsMaterial)
{
    Texture2D* texture = Texture2D::CreateForScript(2, 2, 4, false);
    // Destroyed by DestroyedObject before the script runs, so it must not be destroyed again at
    // the end as the first texture is.
    Texture2D* dead = Texture2D::CreateForScript(2, 2, 4, false);
    LogCapture log;
    EXPECT_EQ("null texture = done\n"
              "destroyed texture = done\n"
              "destroyed material = done\n",
              Call("Drawing", {ObjectToMonoObject(texture), DestroyedObject(dead),
                               DestroyedObject(MakeMaterial("Gone"))}));
    EXPECT_EQ(2, log.Count("DrawGUITexture: texture is null"));
    // Two errors in total, the same number as the texture messages above, so the call with the
    // destroyed material added none.
    EXPECT_EQ(2, log.CountOfType(LogType_Error));
    DestroySingleObject(texture);
}

// Keys that were never set give the defaults 0, 0 and an empty string, or the default the caller
// passes in. A value that cannot be stored throws PlayerPrefsException, and the last line shows
// that none of the three refused calls left a key behind.
TEST_F(RenderingBindingsTest, PreferencesSetReadAndRefuseWhatCannotBeStored)
{
    LogCapture log;
    EXPECT_EQ("SetInt = done\n"
              "SetFloat = done\n"
              "SetString = done\n"
              "read back = 7 2.5 caf\xC3\xA9\n"
              "defaults = 0 0 []\n"
              "given defaults = 3 d\n"
              "GetString(null key, null) = \n"
              "HasKey = true false\n"
              "DeleteKey = done\n"
              "HasKey after = false\n"
              "SetInt(lone key) ! PlayerPrefsException: Could not store the preference.\n"
              "SetFloat(lone key) ! PlayerPrefsException: Could not store the preference.\n"
              "SetString(key, lone) ! PlayerPrefsException: Could not store the preference.\n"
              "nothing stored = false false false\n",
              Call("Preferences"));
}

} // namespace

namespace
{

// Probes: a nested field's constructor that the engine runs in the middle of
// one of its walks calls an entry whose name tells no change but that makes a
// copy (a renderer's material or materials, a filter's mesh, a text's
// material) or changes what its object holds (a mesh cleared, an animation
// played or sampled), or, for comparison, one the walk refuses by name:
// EngineWalkScripts.cs.
class CopyMakingEntriesInsideACopy : public ScriptComponentTest
{
protected:
    // A game object with a script holding a null nested actor, a mesh filter
    // and renderer (two materials), a text and an animation with the clip
    // "probe"; the assets it uses are kept by the test.
    struct Source
    {
        GameObject* gameObject = nullptr;
        MonoBehaviour* script = nullptr;
        // Empty when MakeSource could not add a component. The tests check this before they use
        // the rest.
        std::vector<Object*> assets;
    };

    // The base class goes first, so that the materials the test kept are dealt with before the
    // shader statics they may rely on are cleaned up.
    void TearDown() override
    {
        ScriptComponentTest::TearDown();
        Shader::StaticCleanup();
    }
    void SetStatic(const char* field, void* value, const char* className = "ActsOnATargetWhenMade")
    {
        MonoClass* klass =
            mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), kTestScriptsNamespace, className);
        ASSERT_NE(klass, nullptr) << className;
        MonoClassField* found = mono_class_get_field_from_name(klass, field);
        ASSERT_NE(found, nullptr) << field;
        // Mono reads the value according to the field's type. For a reference field it is the
        // object pointer itself, and null clears the field; for a value field it is the address of
        // the value. That is why Arm passes its string directly but its zero by address.
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), found, value);
    }
    int Acted()
    {
        MonoClass* klass = mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), kTestScriptsNamespace,
                                                "ActsOnATargetWhenMade");
        // Starts at -1, which no count can be, so a read that did not happen is not mistaken for
        // zero acts.
        int acted = -1;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass),
                                    mono_class_get_field_from_name(klass, "s_Acted"), &acted);
        return acted;
    }
    // The next actor made does the act to the target (none: the one a stored
    // script aims it at as it is read).
    void Arm(const char* act, GameObject* target)
    {
        SetStatic("s_Act", CreateMonoString(act));
        SetStatic("s_Target", target != nullptr ? ObjectToMonoObject(target) : nullptr);
        int zero = 0;
        // Resetting the counter makes Acted() count from this Arm on, independent of earlier acts
        // in the same test.
        SetStatic("s_Acted", &zero);
    }
    // Clears the target and leaves the counter, so Acted() can still be read afterwards. It should
    // follow the walk directly, or an actor made later would act on the target too.
    void Disarm() { SetStatic("s_Target", nullptr); }

    // Builds the object that the walks run over. One material serves the text and both renderer
    // slots, so any further material found afterwards was made by an act.
    Source MakeSource(const char* scriptClass)
    {
        Source made;
        made.script = AddScript(scriptClass, &made.gameObject);
        GameObject& source = *made.gameObject;
        std::string error;
        auto* filter = static_cast<MeshFilter*>(AddComponent(source, ClassID(MeshFilter), nullptr, &error));
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(source, ClassID(MeshRenderer), nullptr, &error));
        auto* text = static_cast<GUIText*>(AddComponent(source, ClassID(GUIText), nullptr, &error));
        auto* animation = static_cast<Animation*>(AddComponent(source, ClassID(Animation), nullptr, &error));
        if (filter == nullptr || renderer == nullptr || text == nullptr || animation == nullptr)
        {
            ADD_FAILURE() << error;
            // Returning before the assets are filled in is the sign of failure to the caller, as
            // ADD_FAILURE does not stop the test.
            return made;
        }
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        Material* material = Material::CreateMaterial();
        text->SetMaterial(material);
        auto* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, nullptr, CreateNormal));
        // A stored animation names its states after its clips.
        clip->SetName("probe");
        animation->AddClip(clip, "probe");
        renderer->SetMaterialCount(2);
        renderer->SetMaterial(PPtr<Material>(material), 0);
        renderer->SetMaterial(PPtr<Material>(material), 1);
        made.assets = {mesh, material, clip};
        // Kept by instance ID and not by pointer, so the entry does not dangle if an act or a test
        // destroys the object earlier.
        for (Object* asset : made.assets)
            m_Made.Keep(asset->GetInstanceID());
        // Comes last because the walk constructs the nested actor only where its field is null. An
        // actor left from creating the script would be reused, its constructor would not run and
        // the act would not happen.
        CallMethodByName(made.script->GetInstance(), "ClearNested", nullptr, made.script);
        return made;
    }
};

// A snapshot of instance IDs. Comparing one taken before an act with one taken after it finds the
// copies the act made.
std::vector<int> LiveMaterialsAndMeshes()
{
    std::vector<int> ids;
    for (int classID : {ClassID(Material), ClassID(Mesh)})
    {
        std::vector<Object*> objects;
        Object::FindObjectsOfType(classID, &objects);
        for (Object* object : objects)
            ids.push_back(object->GetInstanceID());
    }
    // The tests look IDs up in the earlier snapshot with binary_search, which requires sorted
    // input.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Checks the link from each component back to its owner. An act in the middle of a copy could
// leave a component attached to one game object while it names another.
void ExpectComponentsNameTheirGameObject(const GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        EXPECT_EQ(gameObject.GetComponentPtrAtIndex(i)->GetGameObject(), &gameObject) << "component " << i;
}

// Counts exact name matches among the live game objects, whichever of them the test knows about.
int CountGameObjectsNamed(const char* name)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
    return int(std::count_if(gameObjects.begin(), gameObjects.end(), [name](Object* gameObject) {
        return std::strcmp(static_cast<GameObject*>(gameObject)->GetName(), name) == 0;
    }));
}

void ExpectEveryComponentNamesItsGameObject()
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(ClassID(GameObject), &gameObjects);
    for (Object* gameObject : gameObjects)
        ExpectComponentsNameTheirGameObject(static_cast<GameObject&>(*gameObject));
}

} // namespace

// Copies a source while its nested constructor acts on that same source, so the object changes
// under the walk that is reading it. Both objects must come out with their components intact and
// nothing logged.
TEST_F(CopyMakingEntriesInsideACopy, LeaveTheCopyAndTheSourceWhole)
{
    for (const char* act : {"material", "materials", "mesh", "clear", "text-material", "play", "sample"})
    {
        SCOPED_TRACE(act);
        Source made = MakeSource("HoldsATargetActor");
        ASSERT_NE(made.assets.size(), 0u);
        GameObject* source = made.gameObject;
        Arm(act, source);

        // Taken after MakeSource, so the source's own mesh and material count as known and just
        // the objects that appear later are new.
        const std::vector<int> before = LiveMaterialsAndMeshes();
        LogCapture log;
        GameObject* copy = dynamic_pptr_cast<GameObject>(Instantiate(*source));
        Disarm();
        ASSERT_NE(copy, nullptr);
        m_Made.Keep(copy->GetInstanceID());
        // Without this the test would also pass if the constructor had not run during the copy.
        EXPECT_GE(Acted(), 1);
        for (const LogCapture::Entry& entry : log.Entries())
            ADD_FAILURE() << entry.message;
        ExpectComponentsNameTheirGameObject(*source);
        ExpectComponentsNameTheirGameObject(*copy);

        DestroyObjectHighLevel(source, false);
        DestroyObjectHighLevel(copy, false);
        // The copies the act made (here no collection runs: earlier cases
        // leave meshes of a device that is gone).
        for (int id : LiveMaterialsAndMeshes())
        {
            // The new objects are handed to the fixture for cleanup, because destroying the source
            // and the copy does not destroy the materials and meshes made for them.
            if (!std::binary_search(before.begin(), before.end(), id))
                m_Made.Keep(id);
        }
    }
}

namespace
{

// The other walks that run a nested field's constructor: the write of a file
// holding the script, and a main-thread load of that file (a prefab a script
// loads), whose script aims its actor at its own game object as the load
// reads it. (The collection's marking constructs nothing for a null field:
// EngineWalks.CollectionMakesNothingForANullNestedField.)
class EntriesInsideTheOtherWalks : public CopyMakingEntriesInsideACopy
{
protected:
    // A logical name, not a path. SetPathRemap points it at the real file, so the same name can
    // stand for the file the loads read and for the one the write test produces.
    static constexpr const char* kFile = "walkprobe.prefab";

    void SetUp() override
    {
        CopyMakingEntriesInsideACopy::SetUp();
        ASSERT_EQ(GetPersistentManagerPtr(), nullptr) << "the probes' files need a manager of their own";
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a string literal.
        char folder[] = "/tmp/kestrom-walkprobe-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
    }
    void TearDown() override
    {
        std::error_code error;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not prevent the base teardown below.
        std::filesystem::remove_all(m_Folder, error);
        CopyMakingEntriesInsideACopy::TearDown();
    }

    // The game object first, then its components, its script and assets.
    static std::vector<Object*> Stored(const Source& source)
    {
        // The order fixes the local IDs in the file: Write numbers the objects from 1 in this
        // order, so the game object is 1. Load relies on that when it takes the first ID for the
        // game object.
        std::vector<Object*> stored = {source.gameObject};
        for (int i = 0; i < source.gameObject->GetComponentCount(); ++i)
            stored.push_back(source.gameObject->GetComponentPtrAtIndex(i));
        stored.push_back(source.script->GetScript().Resolve());
        stored.insert(stored.end(), source.assets.begin(), source.assets.end());
        return stored;
    }

    // The source written as the file kFile, put at `path`, its nested actor
    // made anew by the write doing `act` to `target`; the number of objects
    // written.
    int Write(const Source& source, const std::string& path, const char* act, GameObject* target)
    {
        PathNamePersistentManager writer(2);
        writer.SetPathRemap(kFile, path);
        const std::vector<Object*> stored = Stored(source);
        // Local IDs start at 1, in step with the loop in Load that asks for 1 up to the stored
        // count.
        for (size_t i = 0; i < stored.size(); ++i)
            EXPECT_TRUE(writer.MakeObjectPersistent(stored[i]->GetInstanceID(), kFile, SInt32(i + 1)));
        // The nested actor is cleared and the act armed after the objects are registered, directly
        // before WriteFile, so that the actor is constructed inside the write and not earlier.
        CallMethodByName(source.script->GetInstance(), "ClearNested", nullptr, source.script);
        Arm(act, target);
        EXPECT_TRUE(writer.WriteFile(kFile));
        Disarm();
        // Left run-time objects, which no later collection takes for unused assets.
        for (Object* object : stored)
            writer.MakeObjectUnpersistent(object->GetInstanceID(), 0);
        return int(stored.size());
    }

    // The file loaded from its game object on, every object of it, its
    // script aiming the actor (doing `act`) at its own game object as it is
    // read: on this thread, or read on a loading thread and woken here. Then
    // all of it is destroyed.
    void Load(const char* act, int storedCount, bool onALoadingThread, const std::function<void()>& checkLoaded)
    {
        // A new manager assigns its own instance IDs, so the loaded objects are separate from the
        // source, which stays alive beside them.
        PathNamePersistentManager reader(2);
        reader.SetPathRemap(kFile, LoadedPath());
        std::vector<int> stored;
        for (SInt32 local = 1; local <= storedCount; ++local)
            stored.push_back(reader.GetInstanceIDFromPathAndFileID(kFile, local));
        // No target is given, because the loaded game object does not exist yet. The script sets
        // the target itself while it is being read, once s_Armed is set.
        Arm(act, nullptr);
        MonoBoolean yes = 1;
        SetStatic("s_Armed", &yes, "AimsItsActorWhenRead");
        if (onALoadingThread)
        {
            // Capturing by reference is sound because the thread is joined before either variable
            // goes out of scope. The thread must be attached to Mono before the load runs managed
            // code, and the manager stays locked over the whole batch of loads.
            std::thread loading([&reader, &stored] {
                AttachCurrentThreadToMono();
                EXPECT_TRUE(reader.Lock());
                for (int id : stored)
                    EXPECT_NE(reader.LoadObjectThreaded(id), nullptr);
                reader.Unlock();
                DetachCurrentThreadFromMono();
            });
            loading.join();
            // Runs on this thread after the join: the objects were read on the other thread but
            // are finished and woken here.
            reader.IntegrateAllThreadedObjects();
        }
        // On the main thread this Resolve is what loads the objects. After a threaded load it
        // confirms that they were all integrated.
        for (int id : stored)
            EXPECT_NE(PPtr<Object>::FromInstanceID(id).Resolve(), nullptr) << id;
        MonoBoolean no = 0;
        SetStatic("s_Armed", &no, "AimsItsActorWhenRead");
        Disarm();
        // Called after disarming but before the cleanup below, so the checks see the loaded
        // objects alive and cannot set off further acts.
        checkLoaded();
        if (Object* gameObject = Object::IDToPointer(stored.front()))
            DestroyObjectHighLevel(gameObject, false);
        // Destroying the game object has already taken its components along. Each ID is therefore
        // looked up afresh, and no pointer from before is used. This pass is what removes the
        // loaded script asset, mesh, material and clip.
        for (int id : stored)
            DestroySingleObject(Object::IDToPointer(id));
    }

    std::string LoadedPath() const { return m_Folder + "/loaded"; }

    std::string m_Folder;
};

} // namespace

// Each act from each walk: inside a write or a main-thread load the entries
// that make copies run (the walk lists nothing they change) and the rest are
// refused, one error an act; on a loading thread the script cannot reach its
// game object (one error) and the level wakes whole. No object is freed in
// use, none leaks (ASan), and every component names its own game object.
TEST_F(EntriesInsideTheOtherWalks, LeaveWhatTheWalkListedWhole)
{
    // The threaded case depends on the engine telling the main thread from others, so this thread
    // is named as the main one if that has not happened yet.
    if (!Thread::IsMainThreadKnown())
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    struct Act
    {
        const char* name;
        // Whether the walk turns the act away by name. If so, one error is expected for each time
        // the actor acted; if not, the log must be empty.
        bool refused;
    };
    const Act kActs[] = {{"material", false},      {"materials", false},     {"mesh", false},
                         {"clear", false},         {"text-material", false}, {"play", false},
                         {"sample", false},        {"instantiate", true},    {"add-component", true},
                         {"new-game-object", true}, {"destroy", true},        {"destroy-immediate", true}};
    for (const Act& act : kActs)
    {
        SCOPED_TRACE(act.name);
        // Taken before MakeSource here, so the source's own mesh and material also count as new at
        // the end and are kept together with the copies.
        const std::vector<int> before = LiveMaterialsAndMeshes();
        // Each act refused makes one error and nothing else is logged.
        auto expectWhole = [](const LogCapture& log, int refusals, const char* refusal) {
            EXPECT_EQ(log.Count(refusal), refusals);
            for (const LogCapture::Entry& entry : log.Entries())
            {
                if (entry.message.find(refusal) == std::string::npos)
                    ADD_FAILURE() << entry.message;
            }
            // Together with the count above, this says that each refusal was logged as an error or
            // exception and that no other error came with it.
            EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception), refusals);
            // A game object of this name would be one an act managed to create in spite of the
            // refusal.
            EXPECT_EQ(CountGameObjectsNamed("MadeInAWalk"), 0);
            ExpectEveryComponentNamesItsGameObject();
        };
        auto expectActed = [&](const LogCapture& log) {
            const int acted = Acted();
            EXPECT_GE(acted, 1);
            // The expected number follows the counter because a walk may construct the actor more
            // than once. Two refused acts, for example, must leave two errors.
            expectWhole(log, act.refused ? acted : 0, "was refused");
        };

        // The file the loads read is written before any act changes the source.
        Source source = MakeSource("AimsItsActorWhenRead");
        ASSERT_NE(source.assets.size(), 0u);
        // Written with an empty act and no target, so the file holds an unharmed source for both
        // loads.
        const int stored = Write(source, LoadedPath(), "", nullptr);
        {
            SCOPED_TRACE("a load on the main thread");
            LogCapture log;
            Load(act.name, stored, false, [&] { expectActed(log); });
        }
        {
            SCOPED_TRACE("a load on a loading thread");
            LogCapture log;
            Load(act.name, stored, true, [&] {
                // The script fails when it asks for its game object off the main thread, so the
                // actor is not given a target and does nothing. That one failure is the single
                // error expected.
                EXPECT_EQ(Acted(), 0);
                expectWhole(log, 1, "gameObject may only be called from the main thread");
            });
        }
        {
            SCOPED_TRACE("the write");
            LogCapture log;
            // The one case that acts on the source itself, so it runs last. It writes to a
            // different file and leaves the loaded one as it was.
            Write(source, m_Folder + "/written", act.name, source.gameObject);
            expectActed(log);
            // Looks the source up by its ID to show that the destroying acts really were refused.
            // The cleanup below needs the object alive.
            ASSERT_NE(Object::IDToPointer(source.gameObject->GetInstanceID()), nullptr);
        }
        DestroyObjectHighLevel(source.gameObject, false);
        for (int id : LiveMaterialsAndMeshes())
        {
            if (!std::binary_search(before.begin(), before.end(), id))
                m_Made.Keep(id);
        }
    }
}
