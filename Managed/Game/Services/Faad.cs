using System.Runtime.InteropServices;
using KestromEngine;

// The ad network's full-screen offer, in the shape of the screen. The two
// entry points show the orientation their names say.
public class Faad : SingleInstanceBehaviour<Faad>
{
    const string Program = "__Internal";

    [DllImport(Program)] static extern void Launch_Faad_Landscape();
    [DllImport(Program)] static extern void Launch_Faad_Protrait();

    // Landscape on a wider screen; portrait on a taller or square one.
    public static void show()
    {
        if (Screen.width > Screen.height)
            Launch_Faad_Landscape();
        else
            Launch_Faad_Protrait();
    }
}
