using KestromEngine;

// The kit's animation manager, so far only the part that owners call when
// they go away: the singleton and StopAnims. No animation can run yet, so
// stopping finds none; the pooled animations, the running list and the pump
// join this class here.
public class ZarnAnimManager : MonoBehaviour
{
    static ZarnAnimManager s_Instance;

    // Made on first use; owners test Exists first, so that stopping
    // animations never makes a manager.
    public static ZarnAnimManager Instance
    {
        get
        {
            if (s_Instance == null)
            {
                GameObject owner = new GameObject("ZarnAnimManager");
                s_Instance = (ZarnAnimManager)owner.AddComponent(typeof(ZarnAnimManager));
            }
            return s_Instance;
        }
    }

    public static bool Exists { get { return s_Instance != null; } }

    public void Awake()
    {
        s_Instance = this;
        Object.DontDestroyOnLoad(this);
    }

    // Stops every running animation whose subject is that object.
    public void StopAnims(object subject)
    {
    }
}
