// The cross-promotion on the host against a loopback HTTPS server whose
// certificate a test authority signed (the web session trusts it for these
// tests only). Each launch is a new manager over the kept preferences;
// campaigns are written by the tests, pictures are the build's fixtures.
// What a launch did is read as "<hand-overs> <panel> <warnings> <step>
// <manager>" once it has settled (the manager gone or a panel shown).

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Web/WebSession.h"
#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include "PlatformDependent/iPhonePlayer/ScreenManager.h"
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/ApplicationBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/File.h"
#include "Tests/Managed/Game/Host/GameAudioTest.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"
#include "WebTestServer.h"

namespace
{

// Runs the game's promotion through whole launches and compares the one-line state each leaves
// with an expected text. A test fills a Campaign, which is written as JSON, encoded as Base64 and
// put in a file that the loopback server hands out; the launch gets that file's address. Frames
// are then stepped until a panel shows or the manager has gone, and buttons are pressed through
// the managed PromoChecks class. Counts, the stored campaign and the cached picture carry over
// between the launches of a test, so their order matters. This list collects the URLs the game
// asked to open.
std::vector<std::string> s_Opened;

// Takes the place of the URL opener while a test runs, so a link press leaves an entry in the list
// and starts no browser.
bool RecordOpenedURL(const std::string& url)
{
    s_Opened.push_back(url);
    return true;
}

std::string Fixture(const char* name)
{
    return std::string(KESTROM_PROMO_FIXTURES) + "/" + name;
}

// Gives -1 when stat fails, which keeps a missing file apart from an empty one of size 0;
// FileExists relies on that.
int FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_size) : -1;
}

bool FileExists(const std::string& path)
{
    return FileSize(path) >= 0;
}

std::string Base64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        // The cast matters where char is signed: a byte from 128 up would be sign-extended and set
        // bits outside its own place.
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            value |= static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[(value >> 18) & 63];
        text += kAlphabet[(value >> 12) & 63];
        // A last group of one or two bytes still gives four characters. The single byte { is 0x7B,
        // so value is 0x7B0000, its upper two six-bit groups are 30 and 48, and the text is ew==.
        text += i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[value & 63] : '=';
    }
    return text;
}

// A port of 127.0.0.1 where nothing listens: bound, then let go.
int ClosedPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address asks for port 0, by which bind lets the system pick a free one;
    // getsockname then reads back which it was. If either fails, the result stays 0.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// A null answer becomes -1, which equals no count, so the test fails at its comparison instead of
// reading through a null pointer.
int IntOf(MonoObject* boxed)
{
    return boxed != nullptr ? *static_cast<int*>(mono_object_unbox(boxed)) : -1;
}

struct Campaign
{
    std::string id = "c1";
    std::string app = "com.other.app";
    // The numbers are held as text and go into the JSON unquoted, so a test can write one that no
    // numeric type here would hold, such as 1e400.
    std::string first = "1";
    std::string repeat = "2";
    std::string landscape;
    // Left empty, a size makes the JSON invalid, with nothing after its colon; Pictured fills both
    // sizes.
    std::string landscapeSize;
    std::string portrait;
    std::string portraitSize;
    std::string link = "https://promo.example/app";

    // Joins the fields without escaping, so a quote or a backslash in one of them would break the
    // JSON.
    std::string Json() const
    {
        return "{\"campaign\":\"" + id + "\",\"app\":\"" + app + "\",\"firstShow\":" + first + ",\"repeatEvery\":" +
               repeat + ",\"landscape\":\"" + landscape + "\",\"landscapeSize\":" + landscapeSize +
               ",\"portrait\":\"" + portrait + "\",\"portraitSize\":" + portraitSize + ",\"link\":\"" + link + "\"}";
    }
};

// Read by field: one hand-over, no panel, no warnings, the step "level Scene B" and a manager that
// has gone. The refused form differs in its one warning.
const char kHandedOver[] = "1 none 0 level Scene B gone";
const char kRefused[] = "1 none 1 level Scene B gone";
const char kShownLandscape[] = "0 landscape 0 none alive";

// Gives each test its own temporary folder, server, web session, screen and camera, with helpers
// that launch a campaign and read what came of it. Nothing here clears what one launch leaves for
// the next.
class Promotion : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
        // array.
        char folder[] = "/tmp/kestrom-promo-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        // The value is copied before setenv, which may invalidate the pointer. The flag keeps an
        // unset variable apart from an empty one, so that TearDown can unset it again.
        const char* dataHome = getenv("XDG_DATA_HOME");
        m_HadDataHome = dataHome != nullptr;
        m_DataHome = m_HadDataHome ? dataHome : "";
        setenv("XDG_DATA_HOME", (m_Folder + "/data").c_str(), 1);
        m_Server.reset(new WebTestServer(Fixture("server.pem"), Fixture("server.key")));
        ASSERT_TRUE(m_Server->IsRunning());
        WebSessionOptions options;
        options.certificateAuthorityFile = Fixture("ca.pem");
        ResetWebSession(options);
        s_Opened.clear();
        SetURLOpener(&RecordOpenedURL);
        m_Render = m_Made.Produce<RenderManager>();
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_Render);
        // Writes through m_Render, so the render manager has to be made first.
        UseScreen(kScreenWidth, kScreenHeight);
        ASSERT_TRUE(m_Audio.Install());
        m_Tap = m_Audio.Tone(880.0f, 0.5f);
        UsePictureMaterial();
        m_Camera = MakeGameObject("Promo Camera");
        std::string error;
        auto* camera = static_cast<Camera*>(AddComponent(*m_Camera, ClassID(Camera), nullptr, &error));
        ASSERT_NE(nullptr, camera) << error;
        camera->SetOrthographic(true);
        // Half the height is 10 units, so the view is 20 units high: 32 pixels a unit on a screen
        // 640 pixels high. The rectangle expected in the button edge test rests on this scale.
        camera->SetOrthographicSize(10.0f);
    }

    void TearDown() override
    {
        // The managed side lets go first, while the host, the web session and the managers it may
        // use are still there.
        Run("PromoChecks", "Forget");
        SetURLOpener(nullptr);
        // The default options end the trust in the test authority, and the session is reset before
        // the server it talked to stops.
        ResetWebSession(WebSessionOptions());
        m_Server.reset();
        GameTest::TearDown();
        m_Audio.Remove();
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        if (m_HadDataHome)
            setenv("XDG_DATA_HOME", m_DataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(0, RemoveRecursive(m_Folder));
    }

    // The panels' material: a shader of its own and a main texture slot,
    // which the shown picture fills.
    void UsePictureMaterial()
    {
        FastPropertyName mainTexture;
        mainTexture.Init("_MainTex");
        Material* material = m_Made.Produce<Material>();
        material->SetShader(m_Made.Produce<Shader>());
        material->GetSavedProperties().m_TexEnvs[SerializedPropertyName(mainTexture)] = KestromTexEnv();
        void* arguments[] = {ObjectToMonoObject(material)};
        Run("PromoChecks", "UseButtonMaterial", arguments);
    }

    // The screen manager and the render manager each hold a size; both get the same one, so that
    // code reading either sees one screen.
    void UseScreen(int width, int height)
    {
        GetScreenManager().SetScreenSize(width, height);
        m_Render->SetWindowRect(Rectf(0.0f, 0.0f, float(width), float(height)));
    }

    // The campaign's Base64 text, served from a file of the test's folder.
    std::string Serve(const std::string& body)
    {
        // The counter gives every call a new file, so each launch has its own address even for an
        // unchanged campaign.
        std::string path = m_Folder + "/campaign" + std::to_string(++m_Served) + ".txt";
        // The temporary stream is closed at the end of this statement, so the whole text is
        // written before the address is handed out.
        std::ofstream(path, std::ios::binary) << body;
        return FileUrl(path);
    }

    // The path goes into the query as it is, so it must hold no characters with a meaning of their
    // own there.
    std::string FileUrl(const std::string& path) const { return m_Server->Url("/file?path=" + path); }

    // Both orientations' pictures from the fixtures, at their sizes.
    Campaign Pictured(const char* id = "c1")
    {
        // The sizes are read from the fixtures and so match what the server sends; a test that
        // wants a refusal changes them afterwards.
        Campaign campaign;
        campaign.id = id;
        campaign.landscape = FileUrl(Fixture("landscape.png"));
        campaign.landscapeSize = std::to_string(FileSize(Fixture("landscape.png")));
        campaign.portrait = FileUrl(Fixture("portrait.png"));
        campaign.portraitSize = std::to_string(FileSize(Fixture("portrait.png")));
        return campaign;
    }

    std::string Launch(const std::string& address)
    {
        void* arguments[] = {CreateMonoString(address), ObjectToMonoObject(m_Camera), ObjectToMonoObject(m_Tap)};
        EXPECT_EQ("", Run("PromoChecks", "Launch", arguments));
        return Settle();
    }

    std::string LaunchCampaign(const Campaign& campaign) { return Launch(Serve(Base64(campaign.Json()))); }

    // Frames, with the web session's news handed over before each, until
    // the manager has gone or shows a panel (30 s of the scripted clock at most).
    std::string Settle()
    {
        std::string state;
        for (int frame = 0; frame < 900; ++frame)
        {
            Step();
            state = State();
            // The panel word follows the first space. The comparison is tied to that place because
            // the step can be "none" too: in "0 landscape 0 none alive" the six characters are "
            // lands", so it has settled, while "0 none 0 none alive" goes on.
            if (state.find(" gone") != std::string::npos || state.compare(state.find(' '), 6, " none ") != 0)
                return state;
        }
        // The added words make the text differ from the expected states, so a launch that hangs
        // fails with its last state in the message.
        return state + " (not settled)";
    }

    void Step()
    {
        // Transfers take real time while frames follow the scripted clock, so each frame first
        // gives the network a short wait.
        GetWebSession().WaitForEvents(0.02);
        PumpWebRequests();
        StepFrame();
    }

    std::string State() { return Text("State"); }

    // One letter a launch: S shown in landscape (then the button pressed,
    // when one is named), - handed over at once.
    std::string Launches(const Campaign& campaign, int count, const char* pressWhenShown = nullptr)
    {
        std::string shown;
        for (int launch = 0; launch < count; ++launch)
        {
            std::string state = LaunchCampaign(campaign);
            // A state that is neither of the two goes in whole, in brackets, so a failed
            // comparison names the launch and what it did.
            shown += state == kShownLandscape ? "S" : state == kHandedOver ? "-" : "(" + state + ")";
            // Without a button the panel is left open, and the next launch starts from there.
            if (state == kShownLandscape && pressWhenShown != nullptr)
                Press(pressWhenShown);
        }
        return shown;
    }

    std::string Text(const char* method, const char* argument = nullptr)
    {
        // A method without parameters gets a null array instead of this one, so the array's null
        // entry is not passed on.
        void* arguments[] = {argument != nullptr ? CreateMonoString(argument) : nullptr};
        MonoObject* answer = Call("PromoChecks", method, argument != nullptr ? arguments : nullptr);
        return answer != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(answer)) : "(threw)";
    }

    // False covers both a call that gave no answer and a press that was not taken. The effect is
    // read after a further Step.
    bool Press(const char* button)
    {
        void* arguments[] = {CreateMonoString(button)};
        MonoObject* answer = Call("PromoChecks", "Press", arguments);
        return answer != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(answer)) != 0;
    }

    std::string CacheFile() { return Text("CacheFilePath"); }

    std::string StoredCampaign()
    {
        MonoObject* answer = Call("PromoChecks", "StoredCampaign");
        return answer != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(answer)) : "(threw)";
    }

    // An object of another type gives null, so the tests assert the result before they use it.
    Texture2D* Picture() { return dynamic_cast<Texture2D*>(MonoObjectToObject(Call("PromoChecks", "Picture"))); }

    std::string m_Folder;
    std::string m_DataHome;
    bool m_HadDataHome = false;
    int m_Served = 0;
    std::unique_ptr<WebTestServer> m_Server;
    RenderManager* m_Render = nullptr;
    GameAudioSupport m_Audio{m_Made};
    AudioClip* m_Tap = nullptr;
    GameObject* m_Camera = nullptr;
};

TEST_F(Promotion, WithNothingListeningNothingShowsAndTheTitleFollowsOnce)
{
    EXPECT_EQ(kRefused, Launch("https://127.0.0.1:" + std::to_string(ClosedPort()) + "/campaign"))
        << Text("Warnings");
    // Ten more frames must leave the state as it was, which shows that the hand-over count stays
    // at 1.
    StepFrames(10);
    EXPECT_EQ(kRefused, State());
}

// Counts 1, 2, 4, 6 show while reminded: the launches after the first.
TEST_F(Promotion, ACampaignShowsAtItsFirstCountAndEveryRepeatWhileReminded)
{
    Campaign campaign = Pictured();
    // No picture is cached yet, so this launch fetches it and shows nothing, although the first
    // count is 1.
    EXPECT_EQ(kHandedOver, LaunchCampaign(campaign)) << Text("Warnings");
    EXPECT_EQ(FileSize(Fixture("landscape.png")), FileSize(CacheFile())) << "the picture is cached";
    // These seven launches have counts 1 to 7: count 1 is the first show, 2, 4 and 6 are multiples
    // of the repeat of 2, and 3, 5 and 7 are handed over.
    EXPECT_EQ("SS-S-S-", Launches(campaign, 7));
}

// The landscape picture's four quarters reach the shown texture.
TEST_F(Promotion, TheShownPanelCarriesTheCachedPicture)
{
    Campaign campaign = Pictured();
    ASSERT_EQ(kHandedOver, LaunchCampaign(campaign));
    ASSERT_EQ(kShownLandscape, LaunchCampaign(campaign));
    EXPECT_EQ("PromoLinkButton A PromoCloseButton A PromoRemindButton A", Text("ShownButtons"));
    Texture2D* picture = Picture();
    ASSERT_NE(nullptr, picture);
    const int width = picture->GetDataWidth(), height = picture->GetDataHeight();
    ASSERT_EQ(96, width);
    ASSERT_EQ(64, height);
    std::vector<uint8_t> pixels(width * height * 4);
    ASSERT_TRUE(picture->GetPixels32Decompressed(0, pixels.data()));
    // Reads one pixel of four bytes and leaves out the alpha. The points used are the middles of
    // the quarters: for (24, 48) the index is (48 * 96 + 24) * 4 = 18528.
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(y * width + x) * 4];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    // Rows run bottom up: the picture's top left quarter is red.
    EXPECT_EQ("220,40,40", at(24, 48));
    EXPECT_EQ("40,200,60", at(72, 48));
    EXPECT_EQ("40,60,220", at(24, 16));
    EXPECT_EQ("230,210,40", at(72, 16));
}

TEST_F(Promotion, APortraitScreenCachesAndShowsThePortraitPicture)
{
    // The screen has to change before the first launch, since that launch picks which
    // orientation's picture is fetched and cached.
    UseScreen(640, 960);
    Campaign campaign = Pictured();
    ASSERT_EQ(kHandedOver, LaunchCampaign(campaign));
    EXPECT_EQ(FileSize(Fixture("portrait.png")), FileSize(CacheFile()));
    EXPECT_EQ("0 portrait 0 none alive", LaunchCampaign(campaign));
    Texture2D* picture = Picture();
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(64, picture->GetDataWidth());
    EXPECT_EQ(96, picture->GetDataHeight());
}

// After close only the first count shows; the tap sound outlives the manager.
TEST_F(Promotion, AfterCloseOnlyTheFirstCountShowsAgain)
{
    Campaign campaign = Pictured();
    // With the repeat left at 2, the third launch has count 2 and shows as a repeat, before the
    // first count of 3 is reached.
    campaign.first = "3";
    ASSERT_EQ(kHandedOver, LaunchCampaign(campaign));
    EXPECT_EQ(kHandedOver, LaunchCampaign(campaign));
    ASSERT_EQ(kShownLandscape, LaunchCampaign(campaign));
    EXPECT_EQ("PromoLinkButton A PromoCloseButton A PromoRemindButton A", Text("ShownButtons"))
        << "up to the first show: remind-later";
    ASSERT_TRUE(Press("PromoCloseButton A"));
    Step();
    EXPECT_EQ(kHandedOver, State());
    EXPECT_EQ(1, IntOf(Call("PromoChecks", "TapSounds")));
    // These launches have counts 3 to 7. Count 3 shows because it is the first count; 4 and 6
    // would be repeats, but the close has ended those.
    EXPECT_EQ("S----", Launches(campaign, 5, "PromoCloseButton A"));
}

TEST_F(Promotion, ACampaignForThisAppIsSavedButNeverFetchedOrShown)
{
    Campaign campaign = Pictured("mine");
    campaign.app = Text("OwnAppId");
    // Three launches take in counts at which a campaign for another app would show with these
    // settings.
    for (int launch = 1; launch <= 3; ++launch)
        EXPECT_EQ(kHandedOver, LaunchCampaign(campaign)) << launch;
    EXPECT_EQ("mine", StoredCampaign());
    EXPECT_FALSE(FileExists(CacheFile()));
}

// A repeat of 0 divided by zero and stuck at boot: it means no repeats.
TEST_F(Promotion, ARepeatOfZeroShowsOnlyTheFirstCount)
{
    Campaign campaign = Pictured();
    campaign.first = "2";
    campaign.repeat = "0";
    // The counts run from 0 to 4 over the five launches, so the one show is at count 2.
    EXPECT_EQ("--S--", Launches(campaign, 5, "PromoRemindButton A"));
}

TEST_F(Promotion, AFaultyCampaignKeepsTheStoredOne)
{
    // This launch also caches the picture, so the stored campaign can go on to show during the
    // faulty launches below.
    Campaign stored = Pictured("kept");
    ASSERT_EQ(kHandedOver, LaunchCampaign(stored));
    Campaign partial = Pictured("partial");
    std::string partialJson = partial.Json();
    Campaign overflowing = Pictured("overflowing");
    // Past 2147483647, the largest 32-bit int.
    overflowing.landscapeSize = "3000000000";
    Campaign huge = Pictured("huge");
    // Past the range of a double, which ends near 1.8e308.
    huge.first = "1e400";
    const std::string bodies[] = {
        "this is not base 64 text!",
        Base64(partialJson.substr(0, partialJson.size() / 2)),
        Base64(overflowing.Json()),
        Base64(huge.Json()),
        Base64(std::string(100, '[') + std::string(100, ']')),
        Base64("{\"campaign\":\"mistyped\",\"app\":1}"),
    };
    for (const std::string& body : bodies)
    {
        std::string state = Launch(Serve(body));
        // Together with the next check this asks for exactly one warning: a newline would part
        // two, and an empty text would mean none.
        EXPECT_EQ(std::string::npos, Text("Warnings").find('\n')) << body << ": one warning\n" << Text("Warnings");
        EXPECT_NE("", Text("Warnings")) << body;
        EXPECT_EQ("kept", StoredCampaign()) << body;
        // The kept campaign goes on counting, so a pass may either hand over or show its panel. A
        // manager that has gone must have reached the level; otherwise the landscape panel must be
        // up.
        EXPECT_NE(std::string::npos, state.find("gone") != std::string::npos ? state.find("level Scene B")
                                                                             : state.find("landscape"))
            << body << ": " << state;
        // The stored campaign outlasts this call, as the next pass expects "kept" again; the
        // button material is supplied anew.
        Run("PromoChecks", "Forget");
        UsePictureMaterial();
    }
}

// Each refused picture: not cached, one warning, the title follows once.
TEST_F(Promotion, ARefusedPictureIsNotCachedAndTheGameGoesOn)
{
    struct Case
    {
        // Also serves as the campaign's id, so each case is a new campaign with no earlier
        // launches.
        const char* what;
        std::string url;
        std::string size;
    } cases[] = {
        {"wrong size", FileUrl(Fixture("landscape.png")), std::to_string(FileSize(Fixture("landscape.png")) + 1)},
        {"no picture", FileUrl(Fixture("notimage.bin")), std::to_string(FileSize(Fixture("notimage.bin")))},
        {"4096 wide", FileUrl(Fixture("huge.png")), std::to_string(FileSize(Fixture("huge.png")))},
        {"http", "http://127.0.0.1:1/landscape.png", "238"},
        {"past 2 MiB", FileUrl(Fixture("landscape.png")), "2097153"},
        {"endless", m_Server->Url("/endless"), "100000"},
        {"silent", m_Server->Url("/hang"), "1000"},
    };
    // In the second and third cases the stated size is the file's true one, so the refusal comes
    // from the content. 2097153 is 2 * 1024 * 1024 + 1, a single byte over the limit.
    for (const Case& c : cases)
    {
        Campaign campaign = Pictured(c.what);
        campaign.landscape = c.url;
        campaign.landscapeSize = c.size;
        EXPECT_EQ(kRefused, LaunchCampaign(campaign)) << c.what << "\n" << Text("Warnings");
        EXPECT_FALSE(FileExists(CacheFile())) << c.what;
        // With a first count of 1 this launch would show if the refused one had left a picture
        // ready; the warning shows that the fetch was tried again.
        EXPECT_EQ(kRefused, LaunchCampaign(campaign)) << c.what << ": a picture not ready is fetched again";
    }
}

TEST_F(Promotion, OnlyHttpsLinksAreOpened)
{
    const char* links[] = {"javascript:alert(1)", "http://promo.example/app", "https://promo.example/app"};
    for (const char* link : links)
    {
        // The link doubles as the id, so each pass starts a fresh campaign: one launch to cache,
        // one to show.
        Campaign campaign = Pictured(link);
        campaign.link = link;
        ASSERT_EQ(kHandedOver, LaunchCampaign(campaign));
        ASSERT_EQ(kShownLandscape, LaunchCampaign(campaign)) << link;
        ASSERT_TRUE(Press("PromoLinkButton A"));
        Step();
        // The title follows whichever link was pressed; a refused link adds the one warning.
        EXPECT_EQ(std::string(link).compare(0, 8, "https://") == 0 ? kHandedOver : kRefused, State()) << link;
    }
    // The list is not cleared between the passes, so a single entry also shows that the first two
    // links were not opened.
    EXPECT_EQ(std::vector<std::string>{"https://promo.example/app"}, s_Opened);
}

// A touch on the close button's edge does nothing; one inside closes.
TEST_F(Promotion, ATapOnAButtonsEdgeDoesNotFire)
{
    Campaign campaign = Pictured();
    ASSERT_EQ(kHandedOver, LaunchCampaign(campaign));
    ASSERT_EQ(kShownLandscape, LaunchCampaign(campaign));
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::string rect = Text("ScreenRect", "PromoCloseButton A");
    // The button's centre is at 480 + 13.5 * 32 = 912 across and 320 + 8.5 * 32 = 592 up; 32
    // pixels to each side give 880 to 944 and 560 to 624.
    ASSERT_EQ(4, sscanf(rect.c_str(), "%f %f %f %f", &minX, &minY, &maxX, &maxY)) << rect;
    // The two-unit button at (13.5, 8.5) is 64 pixels square at 32 pixels a unit.
    EXPECT_EQ("880 944 560 624", std::to_string(int(minX)) + " " + std::to_string(int(maxX)) + " " +
                                     std::to_string(int(minY)) + " " + std::to_string(int(maxY)))
        << rect;
    // The rectangle counts y from the bottom and the replayed input from the top, hence the flip:
    // 592 becomes 640 - 592 = 48.
    auto touch = [](int frame, const char* phase, float x, float pixelY) {
        return "{\"frame\": " + std::to_string(frame) + ", \"touch\": {\"id\": 1, \"phase\": \"" + phase +
               "\", \"position\": [" + std::to_string(x) + ", " + std::to_string(kScreenHeight - pixelY) + "]}}\n";
    };
    // Two frames ahead, so that the replay is in place before its first touch is due.
    const int next = FrameNumber() + 2;
    const float midY = (minY + maxY) / 2;
    ASSERT_TRUE(ReplayInput(touch(next, "began", minX, midY) + touch(next + 1, "ended", minX, midY) +
                            touch(next + 5, "began", (minX + maxX) / 2, midY) +
                            touch(next + 6, "ended", (minX + maxX) / 2, midY)));
    // Four frames go past the end of the edge touch at next + 1 but stop short of the second touch
    // at next + 5, so this state belongs to the first alone. The six frames after it cover the
    // second.
    StepFrames(4);
    EXPECT_EQ(kShownLandscape, State()) << "a touch on the edge";
    StepFrames(6);
    EXPECT_EQ(kHandedOver, State()) << "a touch inside";
}

TEST_F(Promotion, WithoutTheCacheFileThePanelShowsWithoutAPicture)
{
    Campaign campaign = Pictured();
    ASSERT_EQ(kHandedOver, LaunchCampaign(campaign));
    // The campaign still counts as ready and shows at its first count; the lost file costs one
    // warning and not the panel.
    ASSERT_EQ(0, unlink(CacheFile().c_str()));
    EXPECT_EQ("0 landscape 1 none alive", LaunchCampaign(campaign));
    Texture2D* picture = Picture();
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(1024, picture->GetDataWidth()) << "the empty texture, no picture";
}

// On the device the picture lands in the player's Documents folder; away
// from it, beside the data.
TEST_F(Promotion, ThePictureIsCachedInTheDocumentsFolderOnTheDevice)
{
    EXPECT_EQ(m_Folder + "/data/kestrom/Documents/promo.png", CacheFile());
    EXPECT_EQ(Text("DocumentsFolder") + "/promo.png", CacheFile());
    SetScriptPlatform(0);
    std::string desktop = CacheFile();
    // Set back as soon as the path is read, so that the rest of the test and TearDown run as on
    // the device.
    SetScriptPlatform(kScriptPlatformPlayer);
    // 15 is the length of "/Data/promo.png"; the path must be at least that long for substr to
    // accept the start.
    EXPECT_EQ("/Data/promo.png", desktop.substr(desktop.size() - 15)) << desktop;
}

} // namespace
