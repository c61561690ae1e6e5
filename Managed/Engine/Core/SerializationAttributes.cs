using System;

namespace KestromEngine
{
    // Stores a script field that would not be stored otherwise (a private one).
    public sealed class SerializeField : Attribute
    {
    }

    // Stores every private field of the script class.
    public sealed class SerializePrivateVariables : Attribute
    {
    }

    // A stored field that the inspector does not show.
    public sealed class HideInInspector : Attribute
    {
    }
}
