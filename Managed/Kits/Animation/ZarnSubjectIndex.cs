using System.Collections.Generic;
using System.Runtime.CompilerServices;

public abstract partial class ZarnAnimation
{
    // The manager's list of the running animations of one subject.
    internal object indexedSubject;
    internal bool subjectIndexed;
    internal ZarnAnimation subjectPrev;
    internal ZarnAnimation subjectNext;
}

// The manager's running animations by subject, newest first as in the
// running list: stopping or replacing a subject's animations walks that
// subject's, not every running one, so a transition that starts an
// animation on each of many subjects costs what it starts.
internal sealed class ZarnSubjectIndex
{
    // Stands for the null subject, which a dictionary cannot hold.
    static readonly object s_NoSubject = new object();

    readonly Dictionary<object, ZarnAnimation> m_Heads = new Dictionary<object, ZarnAnimation>(SubjectComparer.Instance);
    readonly Stack<List<ZarnAnimation>> m_Buffers = new Stack<List<ZarnAnimation>>();

    // Files the animation under its current subject (again, if a restart gave it another).
    public void Join(ZarnAnimation anim)
    {
        object subject = anim.GetSubject() ?? s_NoSubject;
        if (anim.subjectIndexed)
        {
            if (ReferenceEquals(anim.indexedSubject, subject))
                return;
            Leave(anim);
        }
        ZarnAnimation head;
        if (m_Heads.TryGetValue(subject, out head))
            head.subjectPrev = anim;
        anim.subjectNext = head;
        anim.subjectPrev = null;
        anim.indexedSubject = subject;
        anim.subjectIndexed = true;
        m_Heads[subject] = anim;
    }

    public void Leave(ZarnAnimation anim)
    {
        if (!anim.subjectIndexed)
            return;
        if (anim.subjectPrev != null)
            anim.subjectPrev.subjectNext = anim.subjectNext;
        else if (anim.subjectNext != null)
            m_Heads[anim.indexedSubject] = anim.subjectNext;
        else
            m_Heads.Remove(anim.indexedSubject);
        if (anim.subjectNext != null)
            anim.subjectNext.subjectPrev = anim.subjectPrev;
        anim.subjectPrev = null;
        anim.subjectNext = null;
        anim.indexedSubject = null;
        anim.subjectIndexed = false;
    }

    // The subject's filed animations, copied: stopping one may start or
    // stop others. Give the list back with Release.
    public List<ZarnAnimation> Snapshot(object subject)
    {
        List<ZarnAnimation> found = m_Buffers.Count > 0 ? m_Buffers.Pop() : new List<ZarnAnimation>();
        ZarnAnimation anim;
        m_Heads.TryGetValue(subject ?? s_NoSubject, out anim);
        for (; anim != null; anim = anim.subjectNext)
            found.Add(anim);
        return found;
    }

    public void Release(List<ZarnAnimation> found)
    {
        found.Clear();
        m_Buffers.Push(found);
    }

    // Subjects by identity: a destroyed object still finds its animations.
    sealed class SubjectComparer : IEqualityComparer<object>
    {
        public static readonly SubjectComparer Instance = new SubjectComparer();
        public new bool Equals(object a, object b) { return ReferenceEquals(a, b); }
        public int GetHashCode(object subject) { return RuntimeHelpers.GetHashCode(subject); }
    }
}
