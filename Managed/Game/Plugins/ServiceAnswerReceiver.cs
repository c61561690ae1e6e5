using System;
using KestromEngine;

// The base of the script objects the program answers: the object takes the
// name of its component's class, which the program sends to, and stays
// across level loads; events are raised only when someone listens.
public abstract class ServiceAnswerReceiver : MonoBehaviour
{
    void Awake()
    {
        gameObject.name = GetType().ToString();
        DontDestroyOnLoad(this);
    }

    protected static void Raise(Action handlers)
    {
        if (handlers != null)
            handlers();
    }

    // The argument is made before this is called, listeners or not.
    protected static void Raise<T>(Action<T> handlers, T argument)
    {
        if (handlers != null)
            handlers(argument);
    }
}
