using System;
using System.Collections.Generic;

namespace KestromEngine
{
    // The script's component needs these components on its game object; the
    // engine adds the missing ones first.
    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class RequireComponent : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public RequireComponent(Type requiredComponent)
        {
            m_Type0 = requiredComponent;
        }

        public RequireComponent(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }

        public RequireComponent(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
            m_Type2 = requiredComponent3;
        }
    }

    // The script also runs in the editor.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class ExecuteInEditMode : Attribute
    {
    }

    // The editor's menu path of a script component; not read by the player.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class ComponentMenuPath : Attribute
    {
        private string m_Path;

        public ComponentMenuPath(string path)
        {
            m_Path = path;
        }

        public string path
        {
            get { return m_Path; }
        }
    }

    public enum DocumentationArea
    {
        Scripting,
        Components,
        Manual,
    }

    // Where a class is documented; not read by the player.
    [AttributeUsage(AttributeTargets.Class | AttributeTargets.Method)]
    public sealed class DocumentationTopic : Attribute
    {
        private string m_Topic;

        public DocumentationTopic()
        {
        }

        public DocumentationTopic(string topic)
        {
            m_Topic = topic;
        }

        public DocumentationTopic(DocumentationArea area)
        {
            m_Topic = area.ToString();
        }

        public override string ToString()
        {
            return m_Topic;
        }
    }

    // What the script manager asks of a script class by name.
    internal static class AttributeHelperEngine
    {
        // The components the class and its bases up to MonoBehaviour require;
        // null when none. A class right below MonoBehaviour with a single
        // requirement gives that requirement's three slots as they are,
        // nulls included.
        public static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> required = null;
            for (Type type = klass; type != null && type != typeof(MonoBehaviour); type = type.BaseType)
            {
                object[] attributes = type.GetCustomAttributes(typeof(RequireComponent), false);
                foreach (RequireComponent attribute in attributes)
                {
                    if (required == null && attributes.Length == 1 && type.BaseType == typeof(MonoBehaviour))
                        return new Type[] { attribute.m_Type0, attribute.m_Type1, attribute.m_Type2 };
                    if (required == null)
                        required = new List<Type>();
                    if (attribute.m_Type0 != null)
                        required.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null)
                        required.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null)
                        required.Add(attribute.m_Type2);
                }
            }
            return required != null ? required.ToArray() : null;
        }

        public static bool CheckIsEditorScript(Type klass)
        {
            for (Type type = klass; type != null && type != typeof(MonoBehaviour); type = type.BaseType)
            {
                if (type.GetCustomAttributes(typeof(ExecuteInEditMode), false).Length > 0)
                    return true;
            }
            return false;
        }
    }
}
