// Doubles of the game's classes that the service bindings build on, under
// the game's names, until the game's own scripts exist (they replace this
// file). Each does what the bindings rely on and records what it is asked
// in GameDoubleLog.

using System.Collections.Generic;
using KestromEngine;

public static class GameDoubleLog
{
    static readonly List<string> s_Lines = new List<string>();

    public static void Add(string line) { s_Lines.Add(line); }

    // The lines since the last Take, one a line.
    public static string Take()
    {
        string lines = string.Join("\n", s_Lines.ToArray());
        s_Lines.Clear();
        return lines;
    }
}

// The one live instance of T, made on demand on an object named after T
// with "Singleton" after it; a later copy destroys its game object.
public class SingleInstanceBehaviour<T> : MonoBehaviour where T : SingleInstanceBehaviour<T>
{
    static T s_Instance;

    public static string InstanceName { get { return typeof(T).ToString() + "Singleton"; } }

    public static T Instance
    {
        get
        {
            if (s_Instance == null)
                CreateInstance();
            return s_Instance;
        }
    }

    public static void CreateInstance()
    {
        new GameObject(InstanceName).AddComponent<T>();
    }

    // Tests start each case without one.
    public static void DestroyInstance()
    {
        if (s_Instance != null)
            DestroyImmediate(s_Instance.gameObject);
        s_Instance = null;
    }

    void Awake()
    {
        if (s_Instance == null)
        {
            s_Instance = (T)this;
            Init();
        }
        else
        {
            Destroy(gameObject);
        }
    }

    public virtual void Init()
    {
    }
}

// A one-action button; tests press it by calling OnPress.
public class MenuActionBase : MonoBehaviour
{
    // Clear the pressed state at every update: the button can fire again.
    public bool rearm;

    void Start()
    {
        OnStartHook();
    }

    public virtual void OnStartHook()
    {
    }

    public virtual void OnPress()
    {
    }
}

// The game's language: 0 the first.
public class OptionSetting : SingleInstanceBehaviour<OptionSetting>
{
    public int value;

    public int Get()
    {
        return value;
    }
}

public class OrientationKeeper : SingleInstanceBehaviour<OrientationKeeper>
{
    public float landscapeSign = 1.0f;

    public float GetLandscapeSign()
    {
        return landscapeSign;
    }
}

// The coins and the video reward, in memory.
public class PlayerProgress : SingleInstanceBehaviour<PlayerProgress>
{
    public int coins;
    int m_DailyBonus = 10;

    public int GetCoins()
    {
        return coins;
    }

    public void SetCoins(int value)
    {
        coins = value;
        GameDoubleLog.Add("coins " + value);
    }

    public int GetDailyBonus()
    {
        return m_DailyBonus;
    }

    public void GrantDailyBonus(int value)
    {
        m_DailyBonus = value < 100 ? value + 10 : value;
    }

    public void SetRewardFlag()
    {
        GameDoubleLog.Add("reward flag");
    }
}

public class CoinPackScreen : MonoBehaviour
{
    public void ShowRewardText(int number)
    {
        GameDoubleLog.Add("shop reward text " + number);
    }

    public void ShowNoVideoText()
    {
        GameDoubleLog.Add("shop no-video text");
    }
}

public class NoticeManager : SingleInstanceBehaviour<NoticeManager>
{
    public void Show(string text)
    {
        GameDoubleLog.Add("notice " + text);
    }
}

public static class RewardEffects
{
    public static void PlayParticles(Vector3 position)
    {
        GameDoubleLog.Add("particles at " + position);
    }

    public static void PlaySound()
    {
        GameDoubleLog.Add("reward sound");
    }

    public static void ShowAmount(int kind, Vector3 position, int amount, float rise, float show)
    {
        GameDoubleLog.Add("amount " + amount + " kind " + kind + " at " + position + " for " + rise + ", " + show);
    }
}
