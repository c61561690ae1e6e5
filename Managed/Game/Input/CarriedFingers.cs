using System.Collections.Generic;

// The fingers that began on an earlier screen: down as a screen change
// started, or put down while it ran (TransitionManager keeps them). The
// touch readers of the screens after it give such a finger nothing, no
// track and no press, until it is lifted: a finger at rest reports small
// moves, and one resting on a button that changes screen pressed the button
// under it on every screen it reached. An id leaves when its finger ends,
// begins anew (the engine gives a lifted finger's id to the next) or goes
// unreported for a whole frame, so the list holds no more than the fingers
// down.
public class CarriedFingers
{
    readonly List<int> m_Ids = new List<int>();
    readonly List<bool> m_Reported = new List<bool>();

    // Keeps the finger, or marks it reported this frame.
    public void Keep(int fingerId)
    {
        int index = m_Ids.IndexOf(fingerId);
        if (index < 0)
        {
            m_Ids.Add(fingerId);
            m_Reported.Add(true);
        }
        else
        {
            m_Reported[index] = true;
        }
    }

    // Its finger ended, or a new finger began under its id.
    public void Lift(int fingerId)
    {
        int index = m_Ids.IndexOf(fingerId);
        if (index < 0)
            return;
        m_Ids.RemoveAt(index);
        m_Reported.RemoveAt(index);
    }

    public bool IsCarried(int fingerId)
    {
        return m_Ids.Contains(fingerId);
    }

    public int Count
    {
        get { return m_Ids.Count; }
    }

    // Once a frame, before the frame's records: forgets the fingers no
    // record named since the last sweep.
    public void Sweep()
    {
        for (int i = m_Ids.Count - 1; i >= 0; --i)
        {
            if (!m_Reported[i])
            {
                m_Ids.RemoveAt(i);
                m_Reported.RemoveAt(i);
            }
            else
            {
                m_Reported[i] = false;
            }
        }
    }
}
