using System;

// Marks a declared member or class whose behaviour is not written yet: the
// text names the piece of work that builds it. The declarations stand
// complete (fields in storage order, with defaults) so that every script and
// scene can refer to them; a reflection test fails on any mark that remains.
[AttributeUsage(AttributeTargets.Class | AttributeTargets.Struct | AttributeTargets.Method |
                AttributeTargets.Constructor | AttributeTargets.Property,
                AllowMultiple = false, Inherited = false)]
public sealed class UnbuiltAttribute : Attribute
{
    public readonly string part;

    public UnbuiltAttribute(string part)
    {
        this.part = part;
    }
}
