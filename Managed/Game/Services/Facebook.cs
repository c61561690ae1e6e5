using System;
using System.Collections;
using System.Runtime.InteropServices;
using KestromEngine;

// The social network from scripts: login on demand, posting a story and the
// check whether the player likes the maker's page. Lives on the object
// "FacebookSingleton", to which the plug-in sends its like answer. Scripts
// learn a login's outcome by polling the plug-in's two flags; a login that
// never answers is taken as cancelled after LoginTimeout seconds of real time.
public class Facebook : SingleInstanceBehaviour<Facebook>
{
    const string Program = "__Internal";

    [DllImport(Program)] static extern void FacebookAPI_login(string appId, string apiKey);
    [DllImport(Program)] static extern void FacebookAPI_publish(string message, string description, string actionText,
                                                                 string gameURL, string gameImageURL, string gameName);
    [DllImport(Program)] static extern void FacebookAPI_logout();
    [DllImport(Program)] static extern void FacebookAPI_like();
    [DllImport(Program)] static extern int FacebookAPI_didLogin();
    [DllImport(Program)] static extern int FacebookAPI_canceledLogin();

    // The application's identifier and key are credentials and live in the
    // player's settings: empty texts make the plug-in use the configured ones.
    const string appId = "";
    const string apiKey = "";

    const string ActionText = "Play the game now!!!";
    const string GameURL = "https://games.quillmoor.example/zentrelvantor/en";
    const string GameImageURL = "https://games.quillmoor.example/zentrelvantor/en/images/share-story-icon-90.png";
    const string GameName = "Zentrel V";

    const string LikeAnswer = "TRUE";
    const string NoLikeAnswer = "FALSE";
    const float LoginPollSeconds = 0.5f;
    public const float LoginTimeout = 60.0f;

    public event Action<bool> likeResultEvent;

    bool m_IsLoggedIn;
    bool m_LikesPage;

    public bool isLoggedIn
    {
        get { return m_IsLoggedIn; }
        set { m_IsLoggedIn = value; }
    }

    // The last like answer.
    public bool likesPage
    {
        get { return m_LikesPage; }
        set { m_LikesPage = value; }
    }

    // The start-up of the registered instance; the base's Awake registers it first.
    public override void Init()
    {
        isLoggedIn = false;
        likesPage = false;
        DontDestroyOnLoad(gameObject);
    }

    public void login()
    {
        if (Application.isEditor)
        {
            isLoggedIn = true;
            return;
        }
        FacebookAPI_login(appId, apiKey);
    }

    public bool didLogin()
    {
        return Application.isEditor || FacebookAPI_didLogin() == 1;
    }

    public bool canceledLogin()
    {
        return !Application.isEditor && FacebookAPI_canceledLogin() == 1;
    }

    // Refused by the plug-in (and logged) without a login.
    public void publish(string message, string description, string actionText, string gameURL, string gameImageURL,
                        string gameName)
    {
        FacebookAPI_publish(message, description, actionText, gameURL, gameImageURL, gameName);
    }

    public void like()
    {
        if (Application.isEditor)
            StartCoroutine(EditorLikeRoutine());
        else
            FacebookAPI_like();
    }

    public void logout()
    {
        FacebookAPI_logout();
    }

    public void postStory(string message, string description)
    {
        StartCoroutine(PublishRoutine(message, description));
    }

    // Answers through likeResultEvent; nothing happens once the page is known to be liked.
    public void checkLike()
    {
        if (!Instance.likesPage)
            StartCoroutine(LikeRoutine());
    }

    // The plug-in's like answer: "TRUE" exactly is a like.
    public void QuillmoorLikeCallback(string answer)
    {
        likesPage = answer == LikeAnswer;
        if (likeResultEvent != null)
            likeResultEvent(likesPage);
    }

    IEnumerator LoginRoutine()
    {
        Facebook social = Instance;
        if (social.isLoggedIn)
            yield break;
        social.login();
        float deadline = ServiceClock.Deadline(LoginTimeout);
        while (true)
        {
            if (social.didLogin())
            {
                social.isLoggedIn = true;
                yield break;
            }
            if (social.canceledLogin())
                yield break;
            if (ServiceClock.IsPast(deadline))
            {
                Debug.Log("The social network did not answer the login; taken as cancelled");
                yield break;
            }
            yield return new WaitForSeconds(LoginPollSeconds);
        }
    }

    IEnumerator PublishRoutine(string message, string description)
    {
        yield return StartCoroutine(LoginRoutine());
        Instance.publish(message, description, ActionText, GameURL, GameImageURL, GameName);
    }

    IEnumerator LikeRoutine()
    {
        yield return StartCoroutine(LoginRoutine());
        Facebook social = Instance;
        if (social.isLoggedIn)
            social.like();
        else
            social.QuillmoorLikeCallback(NoLikeAnswer);
    }

    IEnumerator EditorLikeRoutine()
    {
        Debug.Log("Checking the page like in the editor");
        yield return new WaitForSeconds(1.0f);
        Debug.Log("The editor never likes the page");
        Instance.QuillmoorLikeCallback(NoLikeAnswer);
    }
}
