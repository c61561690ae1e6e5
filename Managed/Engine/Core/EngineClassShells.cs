namespace KestromEngine
{
    // Engine classes that scripts receive from the component shortcuts before
    // their own members exist. Each moves to a file of its own, keeping its
    // base, when its subsystem gives it members.
    public class ConstantForce : Behaviour { }
    public class NetworkView : Behaviour { }
    public class Joint : Component { }
    public class HingeJoint : Joint { }
    public class Font : Object { }
    public class MeshRenderer : Renderer { }
}
