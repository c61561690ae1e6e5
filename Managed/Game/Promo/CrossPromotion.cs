using System;
using System.Collections;
using System.IO;
using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

// This app's own identifier: a campaign for it is never shown.
public static class PromoConfig
{
    public static string OwnAppId = "com.kestrom.game";
    // What OwnAppId reads until a build gives it the app's identifier.
    public const string Placeholder = "com.example.app";
}

// One promotion campaign as the campaign document describes it.
public class PromoRecord
{
    public string campaignId { get; set; }
    public string targetAppId { get; set; }
    public string landscapeImageUrl { get; set; }
    public string portraitImageUrl { get; set; }
    public string linkUrl { get; set; }
    // The shown-count at which the panel shows whatever the remind flag says.
    public int firstShow { get; set; }
    // With reminders on, the panel shows when the count is a multiple of this.
    public int repeatEvery { get; set; }
    public int landscapeImageSize { get; set; }
    public int portraitImageSize { get; set; }

    // The campaign document's members, in the order it is read.
    public const string IdMember = "campaign";
    public const string TargetMember = "app";
    public const string FirstShowMember = "firstShow";
    public const string RepeatEveryMember = "repeatEvery";
    public const string LandscapeUrlMember = "landscape";
    public const string LandscapeSizeMember = "landscapeSize";
    public const string PortraitUrlMember = "portrait";
    public const string PortraitSizeMember = "portraitSize";
    public const string LinkMember = "link";

    // The campaign document's text encoding, for the Base64 text and the JSON within.
    public static readonly Encoding CampaignEncoding = new UTF8Encoding(false, false);

    public static PromoRecord Default()
    {
        PromoRecord record = new PromoRecord();
        record.campaignId = "default";
        record.targetAppId = "com.kestrom.other";
        record.landscapeImageUrl = "https://promo.kestrom.invalid/landscape.png";
        record.portraitImageUrl = "https://promo.kestrom.invalid/portrait.png";
        record.linkUrl = "https://promo.kestrom.invalid/";
        record.firstShow = 1;
        record.repeatEvery = 2;
        record.landscapeImageSize = 88000;
        record.portraitImageSize = 88000;
        return record;
    }

    public void Log()
    {
        GameEnvironment.Log("Promotion campaign: " + campaignId);
        GameEnvironment.Log("Promotion app: " + targetAppId);
        GameEnvironment.Log("Promotion landscape picture: " + landscapeImageUrl + " (" + landscapeImageSize + " bytes)");
        GameEnvironment.Log("Promotion portrait picture: " + portraitImageUrl + " (" + portraitImageSize + " bytes)");
        GameEnvironment.Log("Promotion link: " + linkUrl);
        GameEnvironment.Log("Promotion first show: " + firstShow + ", then every " + repeatEvery);
    }

    // The downloaded body: Base64 text of the campaign document. Null, with
    // one warning, when either step fails.
    public static PromoRecord FromCampaignBody(byte[] body)
    {
        if (body == null || body.Length == 0)
            return Refuse("the campaign is empty");
        // The decoder has said what is wrong with a text that is not Base64.
        byte[] document = new Base64Decoder(CampaignEncoding.GetString(body)).Decode();
        return document != null ? FromDocument(document) : null;
    }

    // The campaign document: a JSON object with the nine members. Any
    // failure (not JSON, a member missing or of another type, a number
    // outside int) gives null with one warning: a partial record must never
    // replace the stored one.
    public static PromoRecord FromDocument(byte[] json)
    {
        if (json == null)
            return Refuse("the campaign holds no document");
        Hashtable members = GameJson.Decode(CampaignEncoding.GetString(json)) as Hashtable;
        if (members == null)
            return Refuse("the campaign is no JSON object (" + GameJson.GetLastErrorSnippet() + ")");
        PromoRecord record = new PromoRecord();
        string problem = record.Fill(members);
        return problem == null ? record : Refuse(problem);
    }

    // Null when every member was read; else what was wrong.
    string Fill(Hashtable members)
    {
        string problem = null;
        campaignId = Text(members, IdMember, ref problem);
        targetAppId = Text(members, TargetMember, ref problem);
        firstShow = Number(members, FirstShowMember, ref problem);
        repeatEvery = Number(members, RepeatEveryMember, ref problem);
        landscapeImageUrl = Text(members, LandscapeUrlMember, ref problem);
        landscapeImageSize = Number(members, LandscapeSizeMember, ref problem);
        portraitImageUrl = Text(members, PortraitUrlMember, ref problem);
        portraitImageSize = Number(members, PortraitSizeMember, ref problem);
        linkUrl = Text(members, LinkMember, ref problem);
        return problem;
    }

    static string Text(Hashtable members, string name, ref string problem)
    {
        string text = members[name] as string;
        if (text == null && problem == null)
            problem = "the campaign's \"" + name + "\" is no text";
        return text;
    }

    static int Number(Hashtable members, string name, ref string problem)
    {
        object value = members[name];
        if (value is double)
        {
            double number = Math.Round((double)value, MidpointRounding.ToEven);
            if (number >= int.MinValue && number <= int.MaxValue)
                return (int)number;
        }
        if (problem == null)
            problem = "the campaign's \"" + name + "\" is no number of the int range";
        return 0;
    }

    static PromoRecord Refuse(string problem)
    {
        GameEnvironment.LogWarning("Promotion campaign refused: " + problem);
        return null;
    }
}

// The current campaign and the per-campaign counters in player preferences.
public class PromoStore : SingleInstanceBehaviour<PromoStore>
{
    // The display option's own preference: the panel shows the option's group of buttons.
    public const string ModeKey = GameNames.OptionKey;
    public const string CampaignIdKey = "promo.campaign";
    public const string TargetAppKey = "promo.target";
    public const string FirstShowKey = "promo.first";
    public const string RepeatEveryKey = "promo.repeat";
    public const string LandscapeUrlKey = "promo.landscape.url";
    public const string LandscapeSizeKey = "promo.landscape.size";
    public const string PortraitUrlKey = "promo.portrait.url";
    public const string PortraitSizeKey = "promo.portrait.size";
    public const string LinkUrlKey = "promo.link";
    public const string ShownCountKey = "promo.shown.";
    public const string RemindKey = "promo.remind.";
    public const string ImageReadyKey = "promo.ready.";

    public int GetMode()
    {
        return PlayerPrefs.GetInt(ModeKey, 0);
    }

    public bool IsNewCampaign(PromoRecord record)
    {
        return !string.IsNullOrEmpty(record.campaignId) && record.campaignId != PlayerPrefs.GetString(CampaignIdKey, "");
    }

    public void Save(PromoRecord record)
    {
        PlayerPrefs.SetString(CampaignIdKey, record.campaignId);
        PlayerPrefs.SetString(TargetAppKey, record.targetAppId);
        PlayerPrefs.SetInt(FirstShowKey, record.firstShow);
        PlayerPrefs.SetInt(RepeatEveryKey, record.repeatEvery);
        PlayerPrefs.SetString(LandscapeUrlKey, record.landscapeImageUrl);
        PlayerPrefs.SetInt(LandscapeSizeKey, record.landscapeImageSize);
        PlayerPrefs.SetString(PortraitUrlKey, record.portraitImageUrl);
        PlayerPrefs.SetInt(PortraitSizeKey, record.portraitImageSize);
        PlayerPrefs.SetString(LinkUrlKey, record.linkUrl);
    }

    public PromoRecord Load()
    {
        string id = PlayerPrefs.GetString(CampaignIdKey, "");
        if (id == "")
            return null;
        PromoRecord record = new PromoRecord();
        record.campaignId = id;
        record.targetAppId = PlayerPrefs.GetString(TargetAppKey, "");
        record.firstShow = PlayerPrefs.GetInt(FirstShowKey, 0);
        record.repeatEvery = PlayerPrefs.GetInt(RepeatEveryKey, 0);
        record.landscapeImageUrl = PlayerPrefs.GetString(LandscapeUrlKey, "");
        record.landscapeImageSize = PlayerPrefs.GetInt(LandscapeSizeKey, 0);
        record.portraitImageUrl = PlayerPrefs.GetString(PortraitUrlKey, "");
        record.portraitImageSize = PlayerPrefs.GetInt(PortraitSizeKey, 0);
        record.linkUrl = PlayerPrefs.GetString(LinkUrlKey, "");
        return record;
    }

    public void ResetShownCount(PromoRecord record)
    {
        PlayerPrefs.SetInt(ShownCountKey + record.campaignId, 1);
        SetRemind(record, true);
    }

    public void IncrementShownCount(PromoRecord record)
    {
        PlayerPrefs.SetInt(ShownCountKey + record.campaignId, GetShownCount(record) + 1);
    }

    public int GetShownCount(PromoRecord record)
    {
        return PlayerPrefs.GetInt(ShownCountKey + record.campaignId, 0);
    }

    public void SetRemind(PromoRecord record, bool remind)
    {
        PlayerPrefs.SetInt(RemindKey + record.campaignId, remind ? 1 : 0);
    }

    public bool GetRemind(PromoRecord record)
    {
        return PlayerPrefs.GetInt(RemindKey + record.campaignId, 1) == 1;
    }

    public void SetImageReady(PromoRecord record, bool ready)
    {
        PlayerPrefs.SetInt(ImageReadyKey + record.campaignId, ready ? 1 : 0);
    }

    public bool GetImageReady(PromoRecord record)
    {
        return PlayerPrefs.GetInt(ImageReadyKey + record.campaignId, 0) == 1;
    }
}

// What the promotion accepts from the network: https addresses only, and
// pictures that are PNG or JPEG of moderate sides.
public static class PromoChecks
{
    public const int MaxPictureSide = 2048;

    // An absolute https address with a host; anything else is refused.
    public static bool IsSecureAddress(string address)
    {
        Uri uri;
        return address != null && Uri.TryCreate(address, UriKind.Absolute, out uri) &&
               uri.Scheme == Uri.UriSchemeHttps && uri.Host.Length > 0;
    }

    // Null when the bytes start as a PNG or JPEG whose sides are 1 to
    // MaxPictureSide; else what is wrong with them.
    public static string PictureProblem(byte[] bytes)
    {
        int width, height;
        if (!PngSize(bytes, out width, out height) && !JpegSize(bytes, out width, out height))
            return "it is no PNG or JPEG picture";
        if (width < 1 || height < 1 || width > MaxPictureSide || height > MaxPictureSide)
            return "its sides " + width + " x " + height + " pass " + MaxPictureSide;
        return null;
    }

    static readonly byte[] PngSignature = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a };

    // The signature, then the header chunk first with its sides.
    static bool PngSize(byte[] bytes, out int width, out int height)
    {
        width = height = 0;
        if (bytes == null || bytes.Length < 24)
            return false;
        for (int i = 0; i < PngSignature.Length; i++)
        {
            if (bytes[i] != PngSignature[i])
                return false;
        }
        if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R')
            return false;
        width = BigEndian(bytes, 16, 4);
        height = BigEndian(bytes, 20, 4);
        return true;
    }

    // The segments after the start marker up to the first frame header,
    // whose sides it takes; false when the markers run out first.
    static bool JpegSize(byte[] bytes, out int width, out int height)
    {
        width = height = 0;
        if (bytes == null || bytes.Length < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
            return false;
        int at = 2;
        while (at + 4 <= bytes.Length)
        {
            if (bytes[at] != 0xff)
                return false;
            int marker = bytes[at + 1];
            if (marker == 0xff)
            {
                at++;
                continue;
            }
            int length = BigEndian(bytes, at + 2, 2);
            if (IsFrameHeader(marker))
            {
                if (at + 9 > bytes.Length)
                    return false;
                height = BigEndian(bytes, at + 5, 2);
                width = BigEndian(bytes, at + 7, 2);
                return true;
            }
            if (length < 2)
                return false;
            at += 2 + length;
        }
        return false;
    }

    // The frame headers: every start-of-frame marker but the ones that
    // share its range (huffman tables, arithmetic conditioning, JPEG-LS).
    static bool IsFrameHeader(int marker)
    {
        return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    }

    static int BigEndian(byte[] bytes, int at, int count)
    {
        long value = 0;
        for (int i = 0; i < count; i++)
            value = (value << 8) | bytes[at + i];
        return value > int.MaxValue ? int.MaxValue : (int)value;
    }
}

// One capped, timed download: the body or why there is none.
public class PromoDownload
{
    public byte[] bytes;
    public string error;
}

// Fetches the campaign at start-up, caches its picture for a later launch,
// and shows it full-screen on the panel of the screen's orientation when
// the campaign's frequency says so. Every failure ends in Finish: the game
// goes on as if there were no promotion.
public class PromoManager : MonoBehaviour
{
    // The game has no campaign server: a loopback address where nothing
    // listens, so a launch takes the no-network path at once.
    public static string CampaignUrl = "https://127.0.0.1:9/campaign";
    // Below the data folder away from the device; the device's below the
    // player's Documents folder.
    public static string DesktopImagePath = "/promo.png";
    public static string DeviceImagePath = "/promo.png";
    public static float TapVolume = 1.0f;

    // The most a campaign body and a picture may have.
    public const int CampaignLimit = 64 * 1024;
    public const int PictureLimit = 2 * 1024 * 1024;
    // A download not done after this much real time counts as no network.
    public const float FetchSeconds = 10.0f;
    public const int DevicePlatform = 8;
    public const string DoneLine = "Promotion done";

    public GameObject exitHolder;
    public PromoExit exit;
    public AudioClip tapClip;
    public GameObject landscapePanel;
    public GameObject portraitPanel;
    public Material pictureMaterial;
    public Component soundParent;
    public PromoRecord record;

    // Continue runs once per launch, whatever path gets there.
    bool finished;

    void Awake()
    {
        ValidateConfig();
        DontDestroyOnLoad(gameObject);
        if (exitHolder != null)
            exit = (PromoExit)exitHolder.GetComponent(typeof(PromoExit));
        if (exit == null)
            GameEnvironment.LogError("The promotion has no exit to hand over to");
        soundParent = transform;
        HidePanels();
        StartCoroutine(FetchCampaign());
    }

    void HidePanels()
    {
        if (landscapePanel != null)
            landscapePanel.SetActiveRecursively(false);
        if (portraitPanel != null)
            portraitPanel.SetActiveRecursively(false);
    }

    IEnumerator FetchCampaign()
    {
        PromoRecord received = null;
        if (!PromoChecks.IsSecureAddress(CampaignUrl))
        {
            GameEnvironment.LogWarning("Promotion campaign refused: not an https address: " + CampaignUrl);
        }
        else
        {
            PromoDownload download = new PromoDownload();
            yield return StartCoroutine(Download(CampaignUrl, CampaignLimit, download));
            if (download.error != null)
                GameEnvironment.LogWarning("Promotion campaign not fetched: " + download.error);
            else
                received = PromoRecord.FromCampaignBody(download.bytes);
        }
        OnCampaignReceived(received);
    }

    // The body of the address into result: at most limit bytes, announced
    // or received, within FetchSeconds of real time; the request is disposed
    // in every case, the moment it is over.
    static IEnumerator Download(string address, int limit, PromoDownload result)
    {
        WWW request = null;
        try
        {
            request = new WWW(address);
            request.maximumSize = limit;
        }
        catch (Exception e)
        {
            result.error = e.Message;
        }
        if (request == null)
            yield break;
        float start = GameEnvironment.RealTime();
        while (!request.isDone && GameEnvironment.RealTime() - start < FetchSeconds)
            yield return null;
        try
        {
            if (!request.isDone)
                result.error = "no answer within " + FetchSeconds + " s";
            else if (request.error != null)
                result.error = request.error;
            else if (request.size == 0)
                result.error = "the answer is empty";
            else
                result.bytes = request.bytes;
        }
        catch (Exception e)
        {
            result.error = e.Message;
        }
        finally
        {
            request.Dispose();
        }
    }

    public PromoRecord ParseCampaign(byte[] bytes)
    {
        return PromoRecord.FromDocument(bytes);
    }

    public void OnCampaignReceived(PromoRecord received)
    {
        PromoStore store = PromoStore.Instance;
        if (received == null)
        {
            PromoRecord stored = store.Load();
            if (stored != null)
                Show(stored);
            else
                Finish(true);
            return;
        }
        if (!store.IsNewCampaign(received) && store.GetImageReady(received))
        {
            Show(received);
            return;
        }
        store.Save(received);
        if (received.targetAppId != PromoConfig.OwnAppId)
        {
            StartCoroutine(DownloadImage(received));
            store.ResetShownCount(received);
            Finish(false);
        }
        else
        {
            GameEnvironment.Log("Promotion campaign for this app: kept, not shown");
            Show(received);
        }
    }

    // Caches the picture of the screen's orientation for a later launch,
    // then the manager goes.
    IEnumerator DownloadImage(PromoRecord campaign)
    {
        PromoStore store = PromoStore.Instance;
        bool portrait = IsPortrait();
        string address = portrait ? campaign.portraitImageUrl : campaign.landscapeImageUrl;
        int expected = portrait ? campaign.portraitImageSize : campaign.landscapeImageSize;
        store.SetImageReady(campaign, false);
        string refusal = null;
        if (!PromoChecks.IsSecureAddress(address))
            refusal = "not an https address: " + address;
        else if (expected <= 0 || expected > PictureLimit)
            refusal = "its size " + expected + " is outside 1 to " + PictureLimit;
        if (refusal == null)
        {
            PromoDownload download = new PromoDownload();
            yield return StartCoroutine(Download(address, expected, download));
            refusal = download.error != null ? "not fetched: " + download.error : Cache(download.bytes, expected);
            download.bytes = null;
        }
        if (refusal == null)
        {
            store.SetImageReady(campaign, true);
            GameEnvironment.Log("Promotion picture cached: " + address);
        }
        else
        {
            GameEnvironment.LogWarning("Promotion picture refused: " + refusal);
        }
        Destroy(gameObject);
    }

    // Null when the picture is in the cache file; else why not. Written
    // under a temporary name and renamed, so a cache file is always whole.
    string Cache(byte[] bytes, int expected)
    {
        GameEnvironment.Log("Promotion picture: " + bytes.Length + " bytes, expected " + expected);
        if (bytes.Length != expected)
            return "it has " + bytes.Length + " bytes, not " + expected;
        string problem = PromoChecks.PictureProblem(bytes);
        if (problem != null)
            return problem;
        string path = CacheFilePath();
        string scratch = path + ".part";
        try
        {
            File.WriteAllBytes(scratch, bytes);
            if (File.Exists(path))
                File.Delete(path);
            File.Move(scratch, path);
            return null;
        }
        catch (Exception e)
        {
            if (File.Exists(scratch))
                File.Delete(scratch);
            return "it cannot be written: " + e.Message;
        }
    }

    public void Show(PromoRecord campaign)
    {
        if (campaign.targetAppId == PromoConfig.OwnAppId)
        {
            Finish(true);
            return;
        }
        PromoStore store = PromoStore.Instance;
        if (IsDue(campaign, store.GetShownCount(campaign), store.GetRemind(campaign)))
            Present(campaign);
        else
            Finish(true);
        store.IncrementShownCount(campaign);
    }

    // On the first show whatever; then, while reminders are on, on every
    // multiple of the repeat. A repeat of 0 or less means no repeats.
    static bool IsDue(PromoRecord campaign, int count, bool remind)
    {
        if (count == campaign.firstShow)
            return true;
        return remind && campaign.repeatEvery > 0 && count % campaign.repeatEvery == 0;
    }

    void Present(PromoRecord campaign)
    {
        record = campaign;
        Texture2D picture = new Texture2D(1024, 1024, 4, false);
        LoadCachedPicture(picture);
        if (pictureMaterial != null)
            pictureMaterial.mainTexture = picture;
        GameObject panel = IsPortrait() ? portraitPanel : landscapePanel;
        if (panel == null)
        {
            GameEnvironment.LogError("The promotion has no panel for this orientation");
            Finish(true);
            return;
        }
        panel.SetActiveRecursively(true);
        PromoPanel buttons = (PromoPanel)panel.GetComponent(typeof(PromoPanel));
        if (buttons != null)
            buttons.Setup();
    }

    // A missing or refused cache file leaves the panel without its picture.
    static void LoadCachedPicture(Texture2D picture)
    {
        LoadPicture(picture, CacheFilePath());
    }

    // The picture file into the texture, checked as a download is and then
    // by the image loader; false, with one warning, when it is not shown.
    public static bool LoadPicture(Texture2D picture, string path)
    {
        try
        {
            byte[] bytes;
            using (FileStream file = new FileStream(path, FileMode.Open, FileAccess.Read))
            using (BinaryReader reader = new BinaryReader(file))
            {
                if (file.Length > PictureLimit)
                    throw new IOException("it has " + file.Length + " bytes");
                bytes = reader.ReadBytes((int)file.Length);
            }
            string problem = PromoChecks.PictureProblem(bytes);
            if (problem != null)
                throw new IOException(problem);
            if (!picture.LoadImage(bytes))
                throw new IOException("the image loader refused it");
            return true;
        }
        catch (Exception e)
        {
            GameEnvironment.LogWarning("Promotion picture not shown: " + e.Message);
            return false;
        }
    }

    public void Finish(bool destroy)
    {
        if (destroy)
            Destroy(gameObject);
        if (finished)
            return;
        finished = true;
        if (exit != null)
            exit.Continue();
    }

    public void OpenLink()
    {
        EndWithTap(false);
        string link = record != null ? record.linkUrl : null;
        if (PromoChecks.IsSecureAddress(link))
            Application.OpenURL(link);
        else
            GameEnvironment.LogWarning("Promotion link refused: not an https address: " + link);
    }

    public void RemindLater()
    {
        EndWithTap(true);
    }

    public void Close()
    {
        EndWithTap(false);
    }

    // The sound plays on its own object: the manager it would follow goes now.
    void EndWithTap(bool remind)
    {
        PlayTapSound(tapClip, Vector3.zero, TapVolume, false, 1.0f);
        if (record != null)
            PromoStore.Instance.SetRemind(record, remind);
        HidePanels();
        Finish(true);
    }

    public bool CanOfferOptional()
    {
        return record != null && PromoStore.Instance.GetShownCount(record) <= record.firstShow;
    }

    public static bool IsPortrait()
    {
        return Screen.height > Screen.width;
    }

    public bool ImageSizeMatches(PromoRecord campaign, WWW download)
    {
        int expected = IsPortrait() ? campaign.portraitImageSize : campaign.landscapeImageSize;
        int actual = download.size;
        GameEnvironment.Log("Promotion picture: " + actual + " bytes, expected " + expected);
        return actual == expected;
    }

    // The player's Documents folder on the device; the data folder elsewhere.
    public static string CacheFilePath()
    {
        if ((int)Application.platform == DevicePlatform)
            return Application.persistentDataPath + DeviceImagePath;
        return Application.dataPath + DesktopImagePath;
    }

    public static void ValidateConfig()
    {
        if (PromoConfig.OwnAppId == null || PromoConfig.OwnAppId == PromoConfig.Placeholder)
            GameEnvironment.LogError("The promotion's own app identifier is not set");
    }

    public void PlayTapSound(AudioClip clip, Vector3 position, float volume, bool parented, float pitch)
    {
        if (clip == null)
        {
            GameEnvironment.LogError("The promotion has no tap sound");
            return;
        }
        GameAudio.PlayOneShot(clip, position, volume, parented && soundParent != null ? soundParent.transform : null,
                              pitch);
    }
}

// The buttons of one orientation's panel: group A or B by the stored mode,
// the optional button only while the campaign may still offer it.
public class PromoPanel : MonoBehaviour
{
    public static int OptionalButtonIndex = 2;

    public GameObject[] buttonsA;
    public GameObject[] buttonsB;
    public GameObject managerHolder;
    public PromoManager manager;

    public void Setup()
    {
        if (managerHolder != null)
            manager = (PromoManager)managerHolder.GetComponent(typeof(PromoManager));
        if (manager == null)
        {
            GameEnvironment.LogError("The promotion panel has no manager");
            return;
        }
        int mode = PromoStore.Instance.GetMode();
        if (mode == 0)
            Hide(buttonsB);
        else if (mode == 1)
            Hide(buttonsA);
        if (!manager.CanOfferOptional())
        {
            HideOptional(buttonsA);
            HideOptional(buttonsB);
        }
    }

    static void Hide(GameObject[] buttons)
    {
        if (buttons == null)
            return;
        foreach (GameObject button in buttons)
        {
            if (button != null)
                button.SetActiveRecursively(false);
        }
    }

    static void HideOptional(GameObject[] buttons)
    {
        if (buttons != null && OptionalButtonIndex < buttons.Length && buttons[OptionalButtonIndex] != null)
            buttons[OptionalButtonIndex].SetActiveRecursively(false);
    }
}

// A button of the promotion panel, tapped when a touch begins strictly
// inside its on-screen rectangle.
public class PromoTapTarget : MonoBehaviour
{
    public Camera viewCamera;
    public GameObject managerHolder;
    public PromoManager manager;
    public bool touchedNow;
    public bool enabledForTouch = true;
    public bool touchedLastFrame;
    public bool fireOnTouch = true;
    public Vector3 screenMin;
    public Vector3 screenMax;

    void Start()
    {
        if (Manager() == null)
            GameEnvironment.LogError("The promotion button " + name + " has no manager");
    }

    // Found on first need: a panel shown this frame has not started its buttons yet.
    protected PromoManager Manager()
    {
        if (manager == null && managerHolder != null)
            manager = (PromoManager)managerHolder.GetComponent(typeof(PromoManager));
        return manager;
    }

    void Update()
    {
        touchedNow = false;
        TouchTracker tracker = TouchTracker.Instance;
        if (enabledForTouch && tracker != null && tracker.HasTouches() && MeasureScreenRect())
        {
            TrackedTouch[] touches = tracker.GetTouches();
            if (touches != null)
            {
                foreach (TrackedTouch tracked in touches)
                {
                    if (tracked.touch.phase == 0 && IsInside(tracked.touch.position))
                    {
                        touchedNow = true;
                        break;
                    }
                }
            }
        }
        if (touchedNow && !touchedLastFrame && fireOnTouch)
            OnTapped();
        touchedLastFrame = touchedNow;
    }

    // The renderer's world bounds on the screen; false without a renderer or camera.
    bool MeasureScreenRect()
    {
        Renderer shown = (Renderer)GetComponent(typeof(Renderer));
        if (shown == null || viewCamera == null)
            return false;
        Bounds bounds = shown.bounds;
        Vector3 a = viewCamera.WorldToScreenPoint(bounds.min);
        Vector3 b = viewCamera.WorldToScreenPoint(bounds.max);
        screenMin = new Vector3(Mathf.Min(a.x, b.x), Mathf.Min(a.y, b.y), a.z);
        screenMax = new Vector3(Mathf.Max(a.x, b.x), Mathf.Max(a.y, b.y), b.z);
        return true;
    }

    // Strictly inside: a touch on the edge does not tap.
    bool IsInside(Vector2 position)
    {
        return screenMin.x < position.x && position.x < screenMax.x && screenMin.y < position.y &&
               position.y < screenMax.y;
    }

    public virtual void OnTapped()
    {
    }
}

public class PromoLinkButton : PromoTapTarget
{
    public override void OnTapped()
    {
        if (Manager() != null)
            manager.OpenLink();
    }
}

public class PromoRemindButton : PromoTapTarget
{
    public override void OnTapped()
    {
        if (Manager() != null)
            manager.RemindLater();
    }
}

public class PromoCloseButton : PromoTapTarget
{
    public override void OnTapped()
    {
        if (Manager() != null)
            manager.Close();
    }
}

// Hands control back to the game when the promotion is done: the title screen.
public class PromoExit : MonoBehaviour
{
    public void Continue()
    {
        TransitionManager.Instance.Run(new LevelTransitionStep(GameNames.SceneB));
        GameEnvironment.Log(PromoManager.DoneLine);
    }
}
