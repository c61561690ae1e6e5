#pragma once
// The engine's persistent class IDs. Serialized files name the class of every
// stored object by these numbers, so they never change.
//
// KESTROM_ENGINE_CLASS_LIST is the start-up class list as data, in
// registration order: X(name, class ID, base class ID, abstract). These 77
// classes, and only these, are entered into the class registry (their bases
// "Object" and "GlobalGameManager" come in as bases, see
// KESTROM_BASE_ONLY_CLASS_LIST). A class that exists in the engine but is not
// listed here stays unregistered and cannot be produced or loaded.

#define KESTROM_ENGINE_CLASS_LIST(X)             \
    X(GameObject, 1, 18, false)                  \
    X(Component, 2, 18, false)                   \
    X(LevelGameManager, 3, 9, true)              \
    X(Transform, 4, 2, false)                    \
    X(Behaviour, 8, 2, true)                     \
    X(GameManager, 9, 0, true)                   \
    X(ParticleAnimator, 12, 2, false)            \
    X(EllipsoidParticleEmitter, 15, 88, false)   \
    X(EditorExtension, 18, 0, false)             \
    X(Camera, 20, 8, false)                      \
    X(Material, 21, 130, false)                  \
    X(MeshRenderer, 23, 25, false)               \
    X(Renderer, 25, 2, true)                     \
    X(ParticleRenderer, 26, 25, false)           \
    X(Texture, 27, 130, true)                    \
    X(Texture2D, 28, 27, false)                  \
    X(Scene, 29, 3, false)                       \
    X(MeshFilter, 33, 2, false)                  \
    X(Mesh, 43, 130, false)                      \
    X(Shader, 48, 49, false)                     \
    X(TextAsset, 49, 130, false)                 \
    X(Rigidbody, 54, 2, false)                   \
    X(Collider, 56, 2, true)                     \
    X(MeshCollider, 64, 56, false)               \
    X(BoxCollider, 65, 56, false)                \
    X(AnimationClip, 74, 130, false)             \
    X(AudioListener, 81, 180, false)             \
    X(AudioSource, 82, 180, false)               \
    X(AudioClip, 83, 130, false)                 \
    X(RenderTexture, 84, 27, false)              \
    X(ParticleEmitter, 88, 2, true)              \
    X(GUILayer, 92, 8, false)                    \
    X(TrailRenderer, 96, 25, false)              \
    X(RenderSettings, 104, 3, false)             \
    X(Animation, 111, 8, false)                  \
    X(MonoBehaviour, 114, 8, false)              \
    X(MonoScript, 115, 49, false)                \
    X(FlareLayer, 124, 8, false)                 \
    X(HaloManager, 127, 3, false)                \
    X(NamedObject, 130, 18, true)                \
    X(PhysicMaterial, 134, 130, false)           \
    X(SphereCollider, 135, 56, false)            \
    X(CapsuleCollider, 136, 56, false)           \
    X(SkinnedMeshRenderer, 137, 25, false)       \
    X(LightmapSettings, 157, 3, false)           \
    X(AudioBehaviour, 180, 8, true)              \
    X(PreloadData, 150, 130, false)              \
    X(Cubemap, 89, 28, false)                    \
    X(PhysicsManager, 55, 6, false)              \
    X(TimeManager, 5, 6, false)                  \
    X(AudioManager, 11, 6, false)                \
    X(InputManager, 13, 6, false)                \
    X(RenderManager, 30, 6, false)               \
    X(QualitySettings, 47, 6, false)             \
    X(NotificationManager, 52, 6, false)         \
    X(AnimationManager, 71, 6, false)            \
    X(TagManager, 78, 6, false)                  \
    X(ScriptMapper, 94, 6, false)                \
    X(DelayedCallManager, 98, 6, false)          \
    X(MonoManager, 116, 6, false)                \
    X(PlayerSettings, 129, 6, false)             \
    X(BuildSettings, 141, 6, false)              \
    X(ResourceManager, 147, 6, false)            \
    X(MasterServerInterface, 155, 6, false)      \
    X(AssetBundle, 142, 130, false)              \
    X(CharacterController, 143, 56, false)       \
    X(ConfigurableJoint, 153, 57, false)         \
    X(ConstantForce, 75, 8, false)               \
    X(Font, 128, 130, false)                     \
    X(GUIElement, 133, 8, true)                  \
    X(GUIText, 132, 133, false)                  \
    X(GUITexture, 131, 133, false)               \
    X(HingeJoint, 59, 57, false)                 \
    X(Joint, 57, 2, true)                        \
    X(Light, 108, 8, false)                      \
    X(NetworkView, 148, 8, false)                \
    X(NetworkManager, 149, 6, false)

// Entered only when a listed class registers its base.
#define KESTROM_BASE_ONLY_CLASS_LIST(X) \
    X(Object, 0, -1, true)              \
    X(GlobalGameManager, 6, 9, true)

enum ClassIDType
{
#define KESTROM_DECLARE_CLASS_ID(name, classID, baseClassID, isAbstract) ClassID_##name = classID,
    KESTROM_ENGINE_CLASS_LIST(KESTROM_DECLARE_CLASS_ID)
    KESTROM_BASE_ONLY_CLASS_LIST(KESTROM_DECLARE_CLASS_ID)
#undef KESTROM_DECLARE_CLASS_ID
};

// ClassID(Transform) is 4. A class outside the list declares its own
// `constexpr int ClassID_Name = n;` so that the same spelling works for it.
#define ClassID(name) ClassID_##name

// Rows and columns of the derivation matrix that the start-up list asks for.
enum
{
    kEngineMaxClassID = 200
};
