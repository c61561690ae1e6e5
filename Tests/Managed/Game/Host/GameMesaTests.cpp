// The game's quads drawn on Mesa at the game's 960 x 640, from the game test
// bundle: the painted 10 x 10 sheet (a colour a cell, the left half of each
// cell white), the textured quad's shader found by name through the bundle's
// script mapper, and the sheet's material; and a character's body sprite
// with its kind's tinted material. A quad two units wide fills the
// orthographic [-1, 1]^2 view of the front camera.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"
#include "Tests/Runtime/Camera/FrontTestCamera.h"
#include "Tests/Runtime/Camera/MesaDeviceSupport.h"

namespace
{

using Colour = std::vector<int>;
const Colour kMark = {255, 255, 255};

// The sheet's cell colour, as the content generator paints it.
Colour CellColour(int cell)
{
    return {40 + 20 * (cell % 10), 40 + 20 * (cell / 10), 160};
}

const char* const kSharedAssets = "sharedassets0.assets";
// The script mapper's place among mainData's global managers.
const int kScriptMapperFileID = 5;
// Past the game's shared assets, the characters' among them.
const int kLargestAssetFileID = 1024;

class GameMesa : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Mesa.Create(kScreenWidth, kScreenHeight, error)) << error;
        m_Mesa.UseFrontOrthographicView();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Made.Produce<RenderSettings>());
        m_PreviousBasePath = GetBasePath();
        SetBasePath(GameBundleDataFolder());
        m_Persistent.reset(new PathNamePersistentManager(2));
        m_PreviousMapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
        Object* mapper = Load("mainData", kScriptMapperFileID);
        ASSERT_NE(nullptr, mapper) << "the bundle's script mapper";
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
        for (int fileID = 1; fileID <= kLargestAssetFileID && (m_Sheet == nullptr || m_Material == nullptr); ++fileID)
        {
            Object* asset = Load(kSharedAssets, fileID);
            m_Sheet = m_Sheet != nullptr ? m_Sheet : dynamic_cast<Texture2D*>(asset);
            m_Material = m_Material != nullptr ? m_Material : dynamic_cast<Material*>(asset);
        }
        ASSERT_NE(nullptr, m_Sheet) << "the sheet in " << kSharedAssets;
        ASSERT_NE(nullptr, m_Material) << "the sheet's material in " << kSharedAssets;
    }

    void TearDown() override
    {
        GameTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_PreviousMapper);
        for (const char* file : {"mainData", kSharedAssets})
        {
            for (int fileID = 1; fileID <= kLargestAssetFileID; ++fileID)
            {
                if (Object* loaded = Object::IDToPointer(m_Persistent->GetInstanceIDFromPathAndFileID(file, fileID)))
                    DestroySingleObject(loaded);
            }
        }
        m_Persistent.reset();
        SetBasePath(m_PreviousBasePath);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        Shader::StaticCleanup();
        m_Mesa.Destroy();
    }

    // The shared asset of that name, loading the assets before it on the way.
    Object* LoadNamed(const char* name)
    {
        for (int fileID = 1; fileID <= kLargestAssetFileID; ++fileID)
        {
            auto* named = dynamic_cast<NamedObject*>(Load(kSharedAssets, fileID));
            if (named != nullptr && std::string(named->GetName()) == name)
                return named;
        }
        return nullptr;
    }

    Object* Load(const char* file, int fileID)
    {
        return PPtr<Object>::FromInstanceID(m_Persistent->GetInstanceIDFromPathAndFileID(file, fileID)).Resolve();
    }

    // One frame of the quad whose game object a check answered.
    void Draw(MonoObject* quadID)
    {
        ASSERT_NE(nullptr, quadID);
        auto* quad = dynamic_cast<GameObject*>(Object::IDToPointer(*static_cast<int*>(mono_object_unbox(quadID))));
        ASSERT_NE(nullptr, quad);
        ASSERT_NE(nullptr, quad->QueryComponent<MeshRenderer>());
        m_Pixels = DrawOneRendererFromFront(m_Mesa.Device(), *quad->QueryComponent<MeshRenderer>(), kScreenWidth,
                                            kScreenHeight);
    }

    // The pixel at column x, row y from the bottom.
    Colour Pixel(int x, int y) const
    {
        const UInt8* p = &m_Pixels[size_t((y * kScreenWidth + x) * 4)];
        return {p[0], p[1], p[2]};
    }

    void ExpectHalves(const Colour& left, const Colour& right, const char* what)
    {
        for (int y : {40, kScreenHeight / 2, kScreenHeight - 40})
        {
            EXPECT_EQ(left, Pixel(kScreenWidth / 4, y)) << what << ", left half, row " << y;
            EXPECT_EQ(right, Pixel(kScreenWidth * 3 / 4, y)) << what << ", right half, row " << y;
        }
    }

    MesaDevice m_Mesa;
    std::string m_PreviousBasePath;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    Object* m_PreviousMapper = nullptr;
    Texture2D* m_Sheet = nullptr;
    Material* m_Material = nullptr;
    std::vector<UInt8> m_Pixels;
};

// Column 0 of each cell is its mark: the view's left edge is white, and the
// cells' colours run right along the top row and down the left column.
TEST_F(GameMesa, ATexturedQuadShowsTheWholeSheetUpright)
{
    void* arguments[] = {ObjectToMonoObject(m_Material), ObjectToMonoObject(m_Sheet)};
    Draw(Call("FlipbookChecks", "SetUpTexturedQuad", arguments));
    EXPECT_EQ("", Run("FlipbookChecks", "QuadShaderIsFoundByName"));
    const int cellWidth = kScreenWidth / 10;
    const int cellHeight = kScreenHeight / 10;
    const int top = kScreenHeight - cellHeight / 2;
    const int bottom = cellHeight / 2;
    const int rightHalf = cellWidth * 3 / 4;
    EXPECT_EQ(kMark, Pixel(cellWidth / 4, top)) << "cell 0's mark";
    EXPECT_EQ(CellColour(0), Pixel(rightHalf, top)) << "cell 0 at the top left";
    EXPECT_EQ(CellColour(9), Pixel(9 * cellWidth + rightHalf, top)) << "cell 9 at the top right";
    EXPECT_EQ(CellColour(90), Pixel(rightHalf, bottom)) << "cell 90 at the bottom left";
    EXPECT_EQ(CellColour(23), Pixel(3 * cellWidth + rightHalf, kScreenHeight - 2 * cellHeight - cellHeight / 2))
        << "cell 23 in column 3, row 2 from the top";
}

TEST_F(GameMesa, Cell23FillsTheViewAndMirroredShowsItsMarkOnTheRight)
{
    void* arguments[] = {ObjectToMonoObject(m_Material), ObjectToMonoObject(m_Sheet)};
    MonoObject* quad = Call("FlipbookChecks", "SetUpOnSheet", arguments);
    StepFrame(); // Start: the children are found, cell 0 shown
    int cell = 23;
    bool mirrored = false;
    void* show[] = {&cell, &mirrored};
    Call("FlipbookChecks", "ShowFrame", show);
    Draw(quad);
    ExpectHalves(kMark, CellColour(23), "cell 23");

    mirrored = true;
    Call("FlipbookChecks", "ShowFrame", show);
    Draw(quad);
    ExpectHalves(CellColour(23), kMark, "cell 23 mirrored");
}

// A watching quad polls the option every 0.1 s: three frames after a toggle
// it shows its alternative, here the same quad in one colour.
TEST_F(GameMesa, AWatchingQuadShowsTheOptionWithinATenthOfASecond)
{
    float red[] = {1.0f, 0.0f, 0.0f, 1.0f};
    void* arguments[] = {ObjectToMonoObject(m_Material), ObjectToMonoObject(m_Sheet), red};
    MonoObject* quad = Call("OptionChecks", "SetUpWatchingQuad", arguments);
    StepFrames(2);
    Draw(quad);
    EXPECT_EQ(kMark, Pixel(10, kScreenHeight / 2)) << "the sheet at 0";
    Call("OptionChecks", "Toggle");
    StepFrames(3);
    Draw(quad);
    ExpectHalves(Colour{255, 0, 0}, Colour{255, 0, 0}, "the alternative at 1");
    Call("OptionChecks", "Toggle");
    StepFrames(3);
    Draw(quad);
    EXPECT_EQ(kMark, Pixel(10, kScreenHeight / 2)) << "the sheet again at 0";
    Call("OptionChecks", "DestroyWatchingQuadsAssets");
}

// The body sprite of kind E: its sheet's body cell, in the kind's own
// colour, through the blended character shader.
TEST_F(GameMesa, ABodySpriteShowsItsKindsColour)
{
    Object* material = LoadNamed("CharacterEMaterial.mat");
    Object* mesh = LoadNamed("CharacterQuadBodyChild");
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, mesh);
    void* arguments[] = {ObjectToMonoObject(material), ObjectToMonoObject(mesh)};
    Draw(Call("CharacterLookChecks", "MakeBodySprite", arguments));
    // The middle of the body is its belly: the kind's green (110, 200, 90)
    // lightened 28% towards white, as the content paints it.
    const Colour tinted = {151, 215, 136};
    Colour centre = Pixel(kScreenWidth / 2, kScreenHeight / 2);
    for (size_t channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(tinted[channel], centre[channel], 3) << "channel " << channel;
}

// The screen fader over a sheet quad, both seen by the front camera: the
// menu camera stands at z = 3 (its near plane 0.3), so the fader's quad is
// at z = 3.4, between the camera and the sheet at z = 0: the blended queue
// draws the sheet first. A fade out ends
// black; a fade in ends on the sheet and takes the fader away; the next
// use makes a whole fader again, which fades to black.
class Fader : public GameMesa
{
protected:
    void SetUp() override
    {
        GameMesa::SetUp();
        ASSERT_FALSE(HasFailure());
        GameObject* camera = MakeGameObject("Menu Camera");
        std::string error;
        auto* component = static_cast<Camera*>(AddComponent(*camera, ClassID(Camera), nullptr, &error));
        ASSERT_NE(nullptr, component) << error;
        component->SetOrthographic(true);
        component->SetOrthographicSize(10.0f);
        component->SetNear(0.3f);
        camera->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 3.0f));
        void* made[] = {ObjectToMonoObject(camera)};
        Call("FaderChecks", "MakeMenuCamera", made);
        void* sheet[] = {ObjectToMonoObject(m_Material), ObjectToMonoObject(m_Sheet)};
        m_Backdrop = RendererOf(Call("FlipbookChecks", "SetUpTexturedQuad", sheet));
        ASSERT_NE(nullptr, m_Backdrop);
        Object* material = LoadNamed("FaderMaterial.mat");
        Object* white = LoadNamed("WhiteSheet");
        ASSERT_NE(nullptr, material);
        ASSERT_NE(nullptr, white);
        void* fader[] = {ObjectToMonoObject(material), ObjectToMonoObject(white)};
        m_Fader = RendererOf(Call("FaderChecks", "MakeFader", fader));
    }

    static MeshRenderer* RendererOf(MonoObject* id)
    {
        auto* made = id != nullptr ? dynamic_cast<GameObject*>(Object::IDToPointer(*static_cast<int*>(mono_object_unbox(id))))
                                   : nullptr;
        return made != nullptr ? made->QueryComponent<MeshRenderer>() : nullptr;
    }

    static void Fade(const char* method, float duration)
    {
        void* arguments[] = {&duration};
        Call("FaderChecks", method, arguments);
    }

    // The centre pixel of the sheet, with the fader over it when there is one.
    Colour Centre(MeshRenderer* fader)
    {
        std::vector<VisibleNode> nodes(2);
        VisibleNodes visible;
        for (MeshRenderer* renderer : {m_Backdrop, fader})
        {
            if (renderer == nullptr)
                continue;
            VisibleNode& node = nodes[visible.size()];
            node.sceneNode = &renderer->GetSceneNode();
            renderer->GetSceneNode().visibleNode = &node;
            renderer->UpdateTransformInfo(node, kVisibleNodeTransformDirty | kVisibleNodeBoundsDirty);
            // The blended queue draws by depth from the bounds' centre, which culling would set.
            renderer->GetSceneNode().worldAABB =
                AABB(renderer->GetGameObject()->QueryComponent<Transform>()->GetPosition(), Vector3f(1.0f, 1.0f, 0.0f));
            visible.push_back(&node);
        }
        m_Mesa.Device().Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        {
            RenderLoop loop;
            FrontTestCamera camera;
            DoRenderLoop(loop, camera, visible, kRenderingPathVertexLit);
        }
        for (VisibleNode* node : visible)
            node->sceneNode->visibleNode = nullptr;
        m_Pixels.assign(size_t(kScreenWidth * kScreenHeight * 4), 0);
        m_Mesa.Device().ReadPixels(0, 0, kScreenWidth, kScreenHeight, m_Pixels.data());
        return Pixel(kScreenWidth * 3 / 4, kScreenHeight / 2);
    }

    MeshRenderer* m_Backdrop = nullptr;
    MeshRenderer* m_Fader = nullptr;
};

TEST_F(Fader, AFadeOutEndsBlackAFadeInOnTheSceneAndTheNextFaderIsWhole)
{
    ASSERT_NE(nullptr, m_Backdrop);
    ASSERT_NE(nullptr, m_Fader);
    const Colour scene = Centre(nullptr);
    ASSERT_NE(Colour({0, 0, 0}), scene);
    Fade("FadeOut", 0.4f);
    EXPECT_EQ(scene, Centre(m_Fader)) << "a fade out starts clear";
    StepFrames(6);
    Colour half = Centre(m_Fader);
    for (size_t channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(scene[channel] / 2, half[channel], 8) << "half-way, channel " << channel;
    StepFrames(7);
    EXPECT_EQ(Colour({0, 0, 0}), Centre(m_Fader)) << "black at the end";

    Fade("FadeIn", 0.4f);
    EXPECT_EQ(Colour({0, 0, 0}), Centre(m_Fader)) << "a fade in starts black";
    StepFrames(14);
    EXPECT_FALSE(*static_cast<bool*>(mono_object_unbox(Call("FaderChecks", "HasFader"))));
    EXPECT_EQ(scene, Centre(nullptr));

    EXPECT_EQ("", Run("FaderChecks", "MakeAWholeOne"));
    MeshRenderer* whole = RendererOf(Call("FaderChecks", "FaderID"));
    ASSERT_NE(nullptr, whole);
    Fade("FadeOut", 0.4f);
    StepFrames(13);
    EXPECT_EQ(Colour({0, 0, 0}), Centre(whole)) << "the new fader fades black";
}

// A drawn line from x = -1.5 to 1.5 across the front view: its ribbon shows
// the line material's stripe under the normal tint (blue), a line drawn
// while special mode is on its other tint (gold); the band above the
// ribbon stays dark, and a closed line leaves nothing to draw.
// The boot level's picture material shows a cached promotion picture
// upright: its four quarters at the view's four quarters.
TEST_F(GameMesa, ThePromotionPictureShowsUprightThroughItsMaterial)
{
    auto* material = dynamic_cast<Material*>(LoadNamed("PromoPictureMaterial.mat"));
    ASSERT_NE(nullptr, material) << "the picture material in " << kSharedAssets;
    void* arguments[] = {ObjectToMonoObject(material),
                         CreateMonoString(std::string(KESTROM_PROMO_FIXTURES) + "/landscape.png")};
    Draw(Call("PromoChecks", "PictureQuad", arguments));
    Run("PromoChecks", "Forget");
    const int left = kScreenWidth / 4, right = kScreenWidth * 3 / 4;
    const int top = kScreenHeight * 3 / 4, bottom = kScreenHeight / 4;
    EXPECT_EQ(Colour({220, 40, 40}), Pixel(left, top)) << "red at the top left";
    EXPECT_EQ(Colour({40, 200, 60}), Pixel(right, top)) << "green at the top right";
    EXPECT_EQ(Colour({40, 60, 220}), Pixel(left, bottom)) << "blue at the bottom left";
    EXPECT_EQ(Colour({230, 210, 40}), Pixel(right, bottom)) << "yellow at the bottom right";
}

TEST_F(GameMesa, ADrawnLineShowsItsModesColourAlongItsRibbon)
{
    Object* normal = LoadNamed("PathNormal.mat");
    Object* special = LoadNamed("PathSpecial.mat");
    ASSERT_NE(nullptr, normal);
    ASSERT_NE(nullptr, special);
    void* materials[] = {ObjectToMonoObject(normal), ObjectToMonoObject(special)};
    Call("DrawingChecks", "UseLineMaterials", materials);
    for (bool specialMode : {false, true})
    {
        SCOPED_TRACE(specialMode ? "special" : "normal");
        void* mode[] = {&specialMode};
        MonoObject* line = Call("DrawingChecks", "MakeFrontLine", mode);
        StepFrame(); // the ribbon's first mesh
        Draw(line);
        Colour centre = Pixel(kScreenWidth / 2, kScreenHeight / 2);
        if (specialMode)
        {
            EXPECT_GT(centre[0], 150) << "gold";
            EXPECT_LT(centre[2], 60) << "gold";
        }
        else
        {
            EXPECT_LT(centre[0], 60) << "blue";
            EXPECT_GT(centre[2], 150) << "blue";
        }
        EXPECT_EQ((Colour{0, 0, 0}), Pixel(kScreenWidth / 2, kScreenHeight - 40)) << "above the ribbon";
        Call("DrawingChecks", "DestroyLines");
    }
}

// While the dial plays, a line drawn then shows its special-mode colour and
// none of the dial's needle, lamps or flash part shows a pixel: their
// alpha stays 0. A line closed, as a ride ends it, leaves nothing to draw.
TEST_F(GameMesa, DuringTheDialALineShowsTheSpecialColourNoDialPixelAndNothingOnceClosed)
{
    Object* normal = LoadNamed("PathNormal.mat");
    Object* special = LoadNamed("PathSpecial.mat");
    Object* widget = LoadNamed("WidgetTint.mat");
    ASSERT_NE(nullptr, normal);
    ASSERT_NE(nullptr, special);
    ASSERT_NE(nullptr, widget);
    void* materials[] = {ObjectToMonoObject(normal), ObjectToMonoObject(special)};
    Call("DrawingChecks", "UseLineMaterials", materials);
    void* dressed[] = {ObjectToMonoObject(widget)};
    Call("DrawingChecks", "MakeDressedMeter", dressed);
    Call("DrawingChecks", "MakeBurst");
    StepFrame(); // the dial's Start
    float duration = 1.0f;
    void* play[] = {&duration};
    Call("DrawingChecks", "PlayDial", play);
    StepFrames(10); // needle and lamps on the move

    MonoObject* line = Call("DrawingChecks", "MakeFrontLineInTheDrawersMode");
    ASSERT_NE(nullptr, line);
    const int lineID = *static_cast<int*>(mono_object_unbox(line));
    StepFrame(); // the ribbon's first mesh
    Draw(line);
    Colour centre = Pixel(kScreenWidth / 2, kScreenHeight / 2);
    EXPECT_GT(centre[0], 150) << "gold";
    EXPECT_LT(centre[2], 60) << "gold";

    auto* parts = reinterpret_cast<MonoArray*>(Call("DrawingChecks", "DialPartIDs"));
    ASSERT_NE(nullptr, parts);
    ASSERT_EQ(27u, mono_array_length(parts)) << "needle, 25 lamps, flash";
    for (uintptr_t i = 0; i < mono_array_length(parts); ++i)
    {
        int id = mono_array_get(parts, int, i);
        auto* part = dynamic_cast<GameObject*>(Object::IDToPointer(id));
        ASSERT_NE(nullptr, part);
        ASSERT_NE(nullptr, part->QueryComponent<MeshRenderer>());
        m_Pixels = DrawOneRendererFromFront(m_Mesa.Device(), *part->QueryComponent<MeshRenderer>(), kScreenWidth,
                                            kScreenHeight);
        size_t shown = 0;
        for (size_t p = 0; p < m_Pixels.size(); p += 4)
            shown += (m_Pixels[p] | m_Pixels[p + 1] | m_Pixels[p + 2]) != 0 ? 1 : 0;
        EXPECT_EQ(0u, shown) << part->GetName();
    }

    Call("DrawingChecks", "CloseLine");
    StepFixed(3);
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(Call("DrawingChecks", "LineGone"))));
    EXPECT_EQ(nullptr, Object::IDToPointer(lineID)) << "the ribbon went with its line";
    Call("DrawingChecks", "DestroyLines");
}

} // namespace
