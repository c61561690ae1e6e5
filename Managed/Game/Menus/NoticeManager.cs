using KestromEngine;

// Shows one short notice at a time over every screen: made on first use,
// kept across level loads. The notice object is the scene's object named
// GameNames.NoticeObject, with its text on the child GameNames.NoticeTextChild;
// the manager adopts it on first use. A new notice replaces the one showing
// and starts its time again. Without a notice object the text is only logged.
// The notice shows and hides with everything under it: a child stays
// active when only its parent is switched off.
public class NoticeManager : SingleInstanceBehaviour<NoticeManager>
{
    public Transform notice;
    public SpriteText noticeText;
    public string shownText = "";
    RealtimeTimer m_Shown;

    public override void Init()
    {
        DontDestroyOnLoad(gameObject);
        GameObject found = GameObject.Find(GameNames.NoticeObject);
        if (found == null)
            return;
        notice = found.transform;
        notice.parent = transform;
        Transform text = notice.Find(GameNames.NoticeTextChild);
        noticeText = text != null ? text.GetComponent<SpriteText>() : null;
        notice.gameObject.SetActiveRecursively(false);
    }

    public bool IsShowing { get { return m_Shown != null; } }

    public void Show(string text)
    {
        GameEnvironment.Log("Notice: " + text);
        shownText = text;
        m_Shown = new RealtimeTimer(GameNames.NoticeSeconds);
        if (noticeText != null)
            noticeText.SetText(text);
        if (notice != null)
            notice.gameObject.SetActiveRecursively(true);
    }

    void Update()
    {
        if (m_Shown == null || !m_Shown.IsExpired)
            return;
        m_Shown = null;
        shownText = "";
        if (notice != null)
            notice.gameObject.SetActiveRecursively(false);
    }
}
