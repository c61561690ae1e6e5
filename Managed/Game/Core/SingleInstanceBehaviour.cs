using KestromEngine;

// Base of the game's components that exist once: Instance answers the one
// live instance of T, made on demand on a game object named InstanceName; a
// second copy that wakes in a scene destroys its whole game object. Deriving
// classes set themselves up in Init, which runs once per registered instance,
// and never declare Awake of their own (the compiler refuses the hiding).
public class SingleInstanceBehaviour<T> : MonoBehaviour where T : SingleInstanceBehaviour<T>
{
    // A destroyed instance compares equal to none, so the registration is
    // never cleared by hand: the next Instance makes a fresh one.
    static T s_Instance;

    public static string InstanceName
    {
        get { return typeof(T).ToString() + GameNames.SingleInstanceSuffix; }
    }

    public static T Instance
    {
        get
        {
            if (s_Instance == null)
                CreateInstance();
            return s_Instance;
        }
    }

    // True while a live instance is registered; never creates one.
    public static bool HasInstance
    {
        get { return s_Instance != null; }
    }

    // The new component's Awake registers it before AddComponent returns.
    public static void CreateInstance()
    {
        new GameObject(InstanceName).AddComponent(typeof(T));
    }

    protected void Awake()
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
