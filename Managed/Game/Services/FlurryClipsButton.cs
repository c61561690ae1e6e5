using System.Collections;
using KestromEngine;

// The menu button that offers free coins for watching a video. A press asks
// the video service whether a video is available and waits for the answer
// (at most AnswerTimeout seconds of real time; no answer counts as no
// video); an available video is opened with the day's reward, which is paid
// when the service reports the video watched to the end: once per opened
// video. The plug-in addresses its answers to this object's name,
// "FlurryClipsButton".
public class FlurryClipsButton : MenuActionBase
{
    public const string HookName = "ZentrelVantor_FreeCoins";
    public const float AnswerTimeout = 15.0f;

    public const int Idle = 0;
    public const int Asking = 1;
    public const int NoVideo = 2;
    public const int VideoReady = 3;

    const string RewardPrefix = "Coins +";
    const string NoVideoNotice = "No video today";
    const int RewardTextNumber = 0;
    // The reward pops just above this button, in front of the screen's
    // buttons: where the player's eyes are when the video ends.
    const float FeedbackRise = 2.7f;
    const float FeedbackDepth = -5.0f;

    // Shown in place of the button's own mesh for every language but the first.
    public Mesh alternateMesh;
    // Set in the coin shop screen, which then gives the feedback.
    public CoinPackScreen shopScreenLink;

    public int state;
    // The coins that the video being shown pays.
    public int rewardAmount;
    bool m_LaunchPending;

    public override void OnStartHook()
    {
        state = Idle;
        rearm = true;
        if (OptionSetting.Instance.Get() != 0)
            GetComponent<MeshFilter>().mesh = alternateMesh;
    }

    public override void OnPress()
    {
        if (state != Idle)
            return;
        state = Asking;
        Flurry.verifyVideoAvailability();
        StartCoroutine(VideoOfferRoutine());
    }

    // The plug-in's availability answer; one that comes after the wait gave up is dropped.
    public void VideoAvailable(string answer)
    {
        if (state != Asking)
        {
            Debug.Log("A video availability answer came after the wait; dropped");
            return;
        }
        state = answer == "TRUE" ? VideoReady : NoVideo;
    }

    public void VideoFinished()
    {
        if (!m_LaunchPending)
        {
            Debug.Log("A finished video without an opened offer pays nothing");
            return;
        }
        m_LaunchPending = false;
        PlayerProgress progress = PlayerProgress.Instance;
        progress.AddCoins(rewardAmount, PlayerProgress.VideoReward);
        progress.GrantDailyBonus(rewardAmount);
        if (shopScreenLink != null)
            shopScreenLink.ShowRewardText(RewardTextNumber);
        GameAnalytics.Instance.logVideoOffer(shopScreenLink == null);
        Vector3 at = transform.position;
        RewardFeedback.Play(new Vector3(at.x, at.y + FeedbackRise, FeedbackDepth), rewardAmount);
    }

    public void VideoNotFinished()
    {
        m_LaunchPending = false;
        if (shopScreenLink != null)
        {
            shopScreenLink.ShowNoVideoText();
            return;
        }
        NoticeManager.Instance.Show(NoVideoNotice);
        PlayerProgress.Instance.SetRewardFlag();
    }

    IEnumerator VideoOfferRoutine()
    {
        float deadline = ServiceClock.Deadline(AnswerTimeout);
        while (state == Asking)
        {
            if (ServiceClock.IsPast(deadline))
            {
                Debug.Log("The video service did not answer; no video");
                break;
            }
            yield return new WaitForEndOfFrame();
        }
        if (state == VideoReady)
        {
            rewardAmount = PlayerProgress.Instance.GetDailyBonus();
            m_LaunchPending = true;
            Flurry.launchClips(HookName, RewardPrefix + rewardAmount);
            GameAnalytics.Instance.logVideoOffer(shopScreenLink == null);
        }
        else
        {
            VideoNotFinished();
        }
        state = Idle;
    }
}
