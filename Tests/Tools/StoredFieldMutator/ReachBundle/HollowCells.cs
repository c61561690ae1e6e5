using System;
using KestromEngine;

// A cell without fields: each element of a stored row reads no bytes, so
// only the load's allowance bounds how many a row may claim.
[Serializable]
public class HollowCell
{
}

public class HollowCells : MonoBehaviour
{
    public HollowCell[] cells;
}
