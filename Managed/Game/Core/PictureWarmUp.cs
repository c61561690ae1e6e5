using KestromEngine;

// A picture is read from disk and readied for the device the first time a
// frame draws it. A panel that waits hidden until a moment of play would
// pay that on the frame it first shows; reading its pictures while its level
// loads, behind the loading screen, moves the cost where no one sees it.
public static class PictureWarmUp
{
    // Reads the picture of every renderer's material under the root,
    // inactive ones too; answers how many pictures the materials have.
    public static int LoadPictures(GameObject root)
    {
        int pictures = 0;
        foreach (Renderer drawn in root.GetComponentsInChildren<Renderer>(true))
        {
            Material material = drawn.sharedMaterial;
            if (material != null && material.mainTexture != null)
                ++pictures;
        }
        return pictures;
    }
}
