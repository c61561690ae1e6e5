using System.Collections;
using KestromEngine;

// This app's own identifier: a campaign for it is never shown.
public static class PromoConfig
{
    public static string OwnAppId = "com.kestrom.game";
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

    [Unbuilt("6.118")]
    public static PromoRecord Default() { return null; }

    [Unbuilt("6.118")]
    public void Log() { }
}

// The current campaign and the per-campaign counters in player preferences.
public class PromoStore : SingleInstanceBehaviour<PromoStore>
{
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

    [Unbuilt("6.118")]
    public int GetMode() { return 0; }

    [Unbuilt("6.118")]
    public bool IsNewCampaign(PromoRecord record) { return false; }

    [Unbuilt("6.118")]
    public void Save(PromoRecord record) { }

    [Unbuilt("6.118")]
    public PromoRecord Load() { return null; }

    [Unbuilt("6.118")]
    public void ResetShownCount(PromoRecord record) { }

    [Unbuilt("6.118")]
    public void IncrementShownCount(PromoRecord record) { }

    [Unbuilt("6.118")]
    public int GetShownCount(PromoRecord record) { return 0; }

    [Unbuilt("6.118")]
    public void SetRemind(PromoRecord record, bool remind) { }

    [Unbuilt("6.118")]
    public bool GetRemind(PromoRecord record) { return true; }

    [Unbuilt("6.118")]
    public void SetImageReady(PromoRecord record, bool ready) { }

    [Unbuilt("6.118")]
    public bool GetImageReady(PromoRecord record) { return false; }
}

// Fetches the campaign at start-up, caches its picture for a later launch,
// and shows it full-screen on the panel of the screen's orientation when
// the campaign's frequency says so. Every failure ends in Finish: the game
// goes on as if there were no promotion.
public class PromoManager : MonoBehaviour
{
    public static string CampaignUrl = "https://promo.kestrom.invalid/campaign";
    public static string DesktopImagePath = "/promo.png";
    public static string DeviceImagePath = "/Library/Caches/promo.png";
    public static float TapVolume = 1.0f;

    public GameObject exitHolder;
    public PromoExit exit;
    public AudioClip tapClip;
    public GameObject landscapePanel;
    public GameObject portraitPanel;
    public Material pictureMaterial;
    public Component soundParent;
    public PromoRecord record;

    [Unbuilt("6.118")]
    void Awake() { }

    [Unbuilt("6.118")]
    IEnumerator FetchCampaign() { yield break; }

    [Unbuilt("6.118")]
    public PromoRecord ParseCampaign(byte[] bytes) { return null; }

    [Unbuilt("6.118")]
    public void OnCampaignReceived(PromoRecord received) { }

    [Unbuilt("6.118")]
    IEnumerator DownloadImage(PromoRecord campaign) { yield break; }

    [Unbuilt("6.118")]
    public void Show(PromoRecord campaign) { }

    [Unbuilt("6.118")]
    public void Finish(bool destroy) { }

    [Unbuilt("6.118")]
    public void OpenLink() { }

    [Unbuilt("6.118")]
    public void RemindLater() { }

    [Unbuilt("6.118")]
    public void Close() { }

    [Unbuilt("6.118")]
    public bool CanOfferOptional() { return false; }

    [Unbuilt("6.118")]
    public static bool IsPortrait() { return false; }

    [Unbuilt("6.118")]
    public bool ImageSizeMatches(PromoRecord campaign, WWW download) { return false; }

    [Unbuilt("6.118")]
    public static string CacheFilePath() { return ""; }

    [Unbuilt("6.118")]
    public static void ValidateConfig() { }

    [Unbuilt("6.118")]
    public void PlayTapSound(AudioClip clip, Vector3 position, float volume, bool parented, float pitch) { }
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

    [Unbuilt("6.118")]
    public void Setup() { }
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

    [Unbuilt("6.118")]
    void Update() { }

    public virtual void OnTapped()
    {
    }
}

public class PromoLinkButton : PromoTapTarget
{
    [Unbuilt("6.118")]
    public override void OnTapped() { }
}

public class PromoRemindButton : PromoTapTarget
{
    [Unbuilt("6.118")]
    public override void OnTapped() { }
}

public class PromoCloseButton : PromoTapTarget
{
    [Unbuilt("6.118")]
    public override void OnTapped() { }
}

// Hands control back to the game when the promotion is done.
public class PromoExit : MonoBehaviour
{
    [Unbuilt("6.118")]
    public void Continue() { }
}
