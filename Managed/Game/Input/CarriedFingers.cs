using System.Collections.Generic;

// The fingers a touch reader first sees without their beginning: down since
// before the reader was made, that is on an earlier screen (the readers are
// the scene's). Such a finger presses nothing and counts as no finger until
// it is lifted. A finger at rest reports small moves, and one resting on a
// button that changes screen would otherwise press the button under it on
// every screen it reaches. An id leaves when its finger ends, begins anew
// (the engine gives a lifted finger's id to the next) or goes unreported
// for a whole frame, so the list holds no more than the fingers down.
public class CarriedFingers
{
    readonly List<int> m_Ids = new List<int>();
    readonly List<bool> m_Reported = new List<bool>();

    // A moving or resting finger the reader has no entry for: kept here,
    // and the reader drops its record.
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
