// The stored forms of the GUI layer, GUIText and GUITexture as the data tool
// writes them from JSON, read back through the persistent manager.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

// Empty because these tests bind no doubles of their own. It stands outside the unnamed namespace
// so that it has external linkage and other translation units can link to it.
void BindDataToolTestDoubles()
{
}

namespace
{

const char* const kSource = R"({
  "output": "level",
  "objects": [
    { "name": "Panel", "class": "Texture2D", "id": 5, "fields": { "m_Name": "Panel" } },
    { "name": "Screen", "class": "GameObject", "id": 10, "fields": {
        "m_Name": "Screen", "m_IsActive": true, "m_Layer": 5,
        "m_Component": [ { "first": 4, "second": "ScreenTransform" }, { "first": 92, "second": "Layer" },
                         { "first": 132, "second": "Caption" }, { "first": 131, "second": "Backdrop" } ] } },
    { "name": "ScreenTransform", "class": "Transform", "id": 11, "fields": {
        "m_GameObject": "Screen", "m_LocalRotation": { "x": 0, "y": 0, "z": 0, "w": 1 },
        "m_LocalPosition": { "x": 0.5, "y": 0.25, "z": 1 }, "m_LocalScale": { "x": 1, "y": 1, "z": 1 } } },
    { "name": "Layer", "class": "GUILayer", "id": 12, "fields": { "m_GameObject": "Screen", "m_Enabled": false } },
    { "name": "Caption", "class": "GUIText", "id": 13, "fields": {
        "m_GameObject": "Screen", "m_Enabled": true, "m_Text": "Caf\u00e9\nline two", "m_Anchor": 4, "m_Alignment": 1,
        "m_PixelOffset": { "x": 3, "y": -7 }, "m_LineSpacing": 1.5, "m_TabSize": 2, "m_Font": null,
        "m_Material": null, "m_FontSize": 24, "m_FontStyle": 1, "m_PixelCorrect": false } },
    { "name": "Backdrop", "class": "GUITexture", "id": 14, "fields": {
        "m_GameObject": "Screen", "m_Enabled": true, "m_Texture": "Panel",
        "m_Color": { "r": 0.25, "g": 0.5, "b": 0.75, "a": 1 },
        "m_PixelInset": { "x": -60, "y": -20, "width": 120, "height": 40 },
        "m_LeftBorder": 8, "m_RightBorder": 7, "m_TopBorder": 6, "m_BottomBorder": 5 } }
  ]
})";

class GUILayerDataTest : public DataToolTest
{
protected:
    void SetUp() override
    {
        DataToolTest::SetUp();
        // Loading creates real engine objects, so the engine must be running before a test builds
        // and loads its level.
        EnsureDataToolEngineStarted();
    }
    void TearDown() override
    {
        DataToolTest::TearDown();
        // The registry is shared by the whole process; clearing it keeps elements of one test from
        // being seen by the next.
        GUIElementRegistry::Clear();
    }
};

TEST_F(GUILayerDataTest, TheElementsAndTheLayerReadBackWhatTheToolWrote)
{
    // On failure the tool's error list is printed, and the test stops, since there would be no
    // level to load from.
    ASSERT_TRUE(Build({{"level.json", kSource}})) << ::testing::PrintToString(m_Errors);

    GUILayer* layer = LoadAs<GUILayer>("level", 12);
    ASSERT_NE(nullptr, layer);
    // The source stores false here, while the two elements store true.
    EXPECT_FALSE(layer->GetEnabled());

    GUIText* text = LoadAs<GUIText>("level", 13);
    ASSERT_NE(nullptr, text);
    // The JSON escape for the accented letter comes back as two UTF-8 bytes, C3 A9, and the
    // escaped \n as a real line break.
    EXPECT_EQ("Caf\xC3\xA9\nline two", text->GetText());
    EXPECT_EQ(4, text->GetAnchor());
    EXPECT_EQ(1, text->GetAlignment());
    EXPECT_EQ(Vector2f(3.0f, -7.0f), text->GetPixelOffset());
    EXPECT_EQ(1.5f, text->GetLineSpacing());
    // Written as the integer 2 in the source and read back as a float.
    EXPECT_EQ(2.0f, text->GetTabSize());
    EXPECT_EQ(24, text->GetFontSize());
    EXPECT_EQ(1, text->GetFontStyle());
    EXPECT_FALSE(text->GetPixelCorrect());

    GUITexture* texture = LoadAs<GUITexture>("level", 14);
    ASSERT_NE(nullptr, texture);
    // The reference by name must resolve to the very object that loading ID 5 yields, so pointers
    // are compared and not contents.
    EXPECT_EQ(LoadAs<Texture2D>("level", 5), texture->GetTexture());
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), texture->GetColor());
    EXPECT_EQ(Rectf(-60.0f, -20.0f, 120.0f, 40.0f), texture->GetPixelInset());
    EXPECT_EQ(8, texture->GetLeftBorder());
    EXPECT_EQ(7, texture->GetRightBorder());
    EXPECT_EQ(6, texture->GetTopBorder());
    EXPECT_EQ(5, texture->GetBottomBorder());

    // Both elements woke enabled on an active game object: they wait for
    // the next layer draw.
    GUIElementRegistry::ApplyPendingChanges();
    EXPECT_EQ(1u, GUIElementRegistry::GetRegistered().count(text->GetInstanceID()));
    EXPECT_EQ(1u, GUIElementRegistry::GetRegistered().count(texture->GetInstanceID()));
    DestroyStoredObjects();
}

} // namespace

namespace
{

// This program opens no built-in resources: the text's last fallback fails.
TEST_F(GUILayerDataTest, WithoutTheBuiltinFontATextHasNothingAndSaysSoOnce)
{
    ASSERT_TRUE(Build({{"level.json", kSource}})) << ::testing::PrintToString(m_Errors);
    GUIText* text = LoadAs<GUIText>("level", 13);
    ASSERT_NE(nullptr, text);
    // Starts after the level is built and loaded, so only messages from the calls below are
    // counted.
    LogCapture log;
    // The second round is what shows that the message is not repeated.
    for (int i = 0; i < 2; ++i)
    {
        // Deliberately invalid, non-null values that are only compared, not dereferenced. If
        // GetFontAndMaterial left an output untouched, the comparison with null would fail.
        Font* font = reinterpret_cast<Font*>(1);
        Material* material = reinterpret_cast<Material*>(1);
        text->GetFontAndMaterial(font, material);
        EXPECT_EQ(nullptr, font);
        EXPECT_EQ(nullptr, material);
        // Without a font the text has no extent, so the rectangle is empty at the origin rather
        // than placed at the text's position.
        EXPECT_EQ(Rectf(0, 0, 0, 0), text->GetScreenRect(Rectf(0, 0, 480, 320)));
    }
    EXPECT_EQ(1, log.Count("Couldn't load default font!"));
    // The class-wide state of GUIText is cleaned up before the stored objects are destroyed.
    GUIText::CleanupClass();
    DestroyStoredObjects();
}

} // namespace
