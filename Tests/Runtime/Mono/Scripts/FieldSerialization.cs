using System;
using System.Collections.Generic;
using System.Threading;
using KestromEngine;

// Script classes whose fields the serialization tests transfer. Values set
// by the constructors are the ones the tests expect to see written.
namespace ScriptingTests
{
    // ---- Single fields ----------------------------------------------------------------

    public class FieldExample : MonoBehaviour
    {
        public float speed = 1.5f;
        public Component target;
        public int[] counts = { 7, 8 };
        [SerializeField] bool active = true;

        public bool IsActive() { return active; }
    }

    public class FieldSelection : MonoBehaviour
    {
        public int publicValue = 1;
        [SerializeField] private int serializedPrivate = 2;
        private int plainPrivate = 3;
        public static int staticValue = 4;
        public readonly int readonlyValue = 5;
        public const int constValue = 6;
        [NonSerialized] public int nonSerialized = 7;
        protected int protectedValue = 8;
        internal int internalValue = 9;

        public int Hidden() { return plainPrivate + protectedValue + internalValue + readonlyValue + serializedPrivate; }
    }

    public class FieldBase : MonoBehaviour
    {
        public int baseValue = 10;
    }

    public class FieldDerived : FieldBase
    {
        public int derivedValue = 11;
    }

    [SerializePrivateVariables]
    public class PrivateBase : MonoBehaviour
    {
        private int basePrivate = 12;
        public int BasePrivate() { return basePrivate; }
    }

    public class PrivateDerived : PrivateBase
    {
        private int derivedPrivate = 13;
        public int derivedPublic = 14;
        public int DerivedPrivate() { return derivedPrivate; }
    }

    public class PlainBase : MonoBehaviour
    {
        private int hiddenBase = 15;
        public int HiddenBase() { return hiddenBase; }
    }

    [SerializePrivateVariables]
    public class PrivateOnDerived : PlainBase
    {
        private int derivedPrivate = 16;
        public int DerivedPrivate() { return derivedPrivate; }
    }

    public class BoolThenInt : MonoBehaviour
    {
        public bool flag = true;
        public int value = 0x01020304;
    }

    public enum ShortEnum : short { A, B }
    public enum ByteEnum : byte { A, B = 200 }
    public enum IntEnum { A, B = 70000 }

    public class EnumFields : MonoBehaviour
    {
        public ShortEnum shortEnum = ShortEnum.B;
        public ByteEnum byteEnum = ByteEnum.B;
        public IntEnum intEnum = IntEnum.B;
    }

    public struct OwnStruct
    {
        public int a;
    }

    public class SkippedKinds : MonoBehaviour
    {
        public long longValue = 1;
        public uint uintValue = 2;
        public char charValue = 'c';
        public OwnStruct ownStruct;
        public sbyte sbyteValue = 3;
        public short shortValue = 4;
        public object objectValue;
        public double doubleValue = 0.25;
    }

    // A curve field: a null one is made by the curve's constructor.
    public class CurveField : MonoBehaviour
    {
        public AnimationCurve curve = AnimationCurve.Linear(0, 1, 2, 3);
        public AnimationCurve empty;

        public static string Describe(CurveField script)
        {
            string text = "";
            foreach (AnimationCurve curve in new[] { script.curve, script.empty })
            {
                text += "[";
                foreach (Keyframe key in curve.keys)
                    text += key.time + ":" + key.value + ":" + key.inTangent + ":" + key.outTangent + " ";
                text += (int)curve.preWrapMode + "/" + (int)curve.postWrapMode + "]";
            }
            return text;
        }
    }

    // Once armed, its next constructor (on the loading thread) waits until
    // the test lets it go: script code there that does not return.
    public class WaitsOnTheLoadingThread : MonoBehaviour
    {
        public AnimationCurve curve = new AnimationCurve();
        static readonly ManualResetEvent s_Entered = new ManualResetEvent(false);
        static readonly ManualResetEvent s_LetGo = new ManualResetEvent(false);
        static volatile bool s_Armed;

        public WaitsOnTheLoadingThread()
        {
            if (!s_Armed)
                return;
            s_Armed = false;
            s_Entered.Set();
            s_LetGo.WaitOne();
        }

        public static void Arm()
        {
            s_Entered.Reset();
            s_LetGo.Reset();
            s_Armed = true;
        }

        public static bool WaitUntilEntered() { return s_Entered.WaitOne(60000); }
        public static void LetGo() { s_LetGo.Set(); }
    }

    public class NullString : MonoBehaviour
    {
        public string text;
    }

    [Serializable]
    public class Item
    {
        public int value = 3;
        public string name = "item";
    }

    public class NotSerializableItem
    {
        public int value = 4;
    }

    public class NullNested : MonoBehaviour
    {
        public Item item;
        public NotSerializableItem plain;
    }

    [Serializable]
    public class SelfHolder
    {
        public SelfHolder self;
        public int value = 5;
    }

    public class HoldsSelf : MonoBehaviour
    {
        public SelfHolder holder;
    }

    public class MathFields : MonoBehaviour
    {
        public Vector2 v2 = new Vector2(1, 2);
        public Vector3 v3 = new Vector3(3, 4, 5);
        public Vector4 v4 = new Vector4(6, 7, 8, 9);
        public Rect rect = new Rect(10, 11, 12, 13);
        public Quaternion rotation = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
        public Matrix4x4 matrix;
        public Color color = new Color(0.25f, 0.5f, 0.75f, 1);
        public Color32 color32 = new Color32(1, 2, 3, 4);

        public MathFields()
        {
            matrix.m01 = 5;
        }
    }

    public class LayerMaskField : MonoBehaviour
    {
        public LayerMask mask = 1 << 8;
    }

    // Nine levels of nested objects: the level at depth 8 stops at its nested field.
    [Serializable] public class Nest9 { public int before = 9; public int after = 9; }
    [Serializable] public class Nest8 { public int before = 8; public Nest9 next; public int after = 8; }
    [Serializable] public class Nest7 { public int before = 7; public Nest8 next; public int after = 7; }
    [Serializable] public class Nest6 { public int before = 6; public Nest7 next; public int after = 6; }
    [Serializable] public class Nest5 { public int before = 5; public Nest6 next; public int after = 5; }
    [Serializable] public class Nest4 { public int before = 4; public Nest5 next; public int after = 4; }
    [Serializable] public class Nest3 { public int before = 3; public Nest4 next; public int after = 3; }
    [Serializable] public class Nest2 { public int before = 2; public Nest3 next; public int after = 2; }
    [Serializable] public class Nest1 { public int before = 1; public Nest2 next; public int after = 1; }

    public class DeepNesting : MonoBehaviour
    {
        public Nest1 next;
        public int last = 10;
    }

    public class ReferenceHolder : MonoBehaviour
    {
        public Component component;
        public FieldBase script;
    }

    public class ConstructorThrows : MonoBehaviour
    {
        public int value = 1;
        public ConstructorThrows() { throw new InvalidOperationException("constructor refused"); }
    }

    // ---- Arrays and lists -----------------------------------------------------------------

    public class IntArrayAndList : MonoBehaviour
    {
        public int[] array = { 1, 2, 3 };
        public List<int> list = new List<int> { 1, 2, 3 };
    }

    public class NullArrays : MonoBehaviour
    {
        public int[] values;
        public List<Item> items;
        public Component[] references;
    }

    public class FloatList : MonoBehaviour
    {
        public List<float> values = new List<float>(16) { 1, 2, 3 };
        public int Capacity() { return values.Capacity; }
    }

    public class ArrayKinds : MonoBehaviour
    {
        public string[] texts = { "a", null, "ccc" };
        public bool[] flags = { true, false, true, true, false };
        public byte[] bytes = { 1, 2 };
        public Vector3[] points = { new Vector3(1, 2, 3) };
        public Color32[] colours = { new Color32(1, 2, 3, 4) };
        public ByteEnum[] byteEnums = { ByteEnum.B };
        public IntEnum[] intEnums = { IntEnum.B };
    }

    public class SkippedArrays : MonoBehaviour
    {
        public double[] doubles = { 1 };
        public long[] longs = { 1 };
        public Vector3[][] jagged = { new Vector3[0] };
        public List<List<int>> nested = new List<List<int>>();
        public Dictionary<int, int> map = new Dictionary<int, int>();
        public ShortEnum[] shortEnums = { ShortEnum.B };
        public int last = 6;
    }

    public class ItemArray : MonoBehaviour
    {
        public Item[] items = { new Item(), null, new Item() };
    }

    // Elements without fields: nothing of them is stored but their count.
    [Serializable] public class Hollow { }
    [Serializable] public class HollowRow { public Hollow[] cells; }

    public class HollowGrid : MonoBehaviour
    {
        public HollowRow[] rows;
        public List<Hollow> more = new List<Hollow>();
    }

    public class ReferenceArray : MonoBehaviour
    {
        public Component[] references = new Component[2];
        public List<FieldBase> scripts = new List<FieldBase>();
    }

    // ---- Authored by the data tool ------------------------------------------------------------

    public class RoundTrip : MonoBehaviour
    {
        public bool flag;
        public byte small;
        public int number;
        public float ratio;
        public double precise;
        public string text;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect rect;
        public Quaternion rotation;
        public Matrix4x4 matrix;
        public Color color;
        public Color32 color32;
        public ByteEnum byteEnum;
        public IntEnum intEnum;
        public Component component;
        public FieldBase script;
        public Item item;
        public int[] numbers;
        public List<float> ratios;
        public string[] texts;
        public bool[] flags;
        public Vector3[] points;
        public List<Item> items;
        public FieldBase[] scripts;
        public int untouched = 42;
    }

    // FieldBase's stored data read by classes of the same name length but another layout.
    public class FieldStrg : MonoBehaviour { public string baseValue; public string Value() { return baseValue; } }
    public class FieldFlot : MonoBehaviour { public float baseValue; }
    public class FieldMore : MonoBehaviour { public int baseValue; public int extra = 1; }
    public class FieldNone : MonoBehaviour { }

    // Ten plain fields: the benchmark's script component.
    public class TenFields : MonoBehaviour
    {
        public int i0 = 1, i1 = 2, i2 = 3, i3 = 4, i4 = 5;
        public float f0 = 1, f1 = 2, f2 = 3, f3 = 4, f4 = 5;
    }

    // A class name past the reference type name's 128-byte buffer.
    public class ReferencedScriptWithANameLongerThanTheTypeNameBufferXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX : MonoBehaviour { }
    public class LongNameHolder : MonoBehaviour { public ReferencedScriptWithANameLongerThanTheTypeNameBufferXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX other; }
}
