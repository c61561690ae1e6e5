using KestromEngine;

// A development aid: the noise field as a grey texture on a quad in front
// of the play camera.
public class NoiseTexturePreview : MonoBehaviour
{
    public static Texture2D texture;
    public static GameObject quadObject;

    const int Size = 1024;

    void Start()
    {
        texture = new Texture2D(Size, Size);
        for (int y = 0; y < Size; ++y)
        {
            for (int x = 0; x < Size; ++x)
            {
                float v = Mathf.Abs(SimplexNoise.Noise01(x / 8.0f, y / 8.0f));
                texture.SetPixel(x, y, new Color(v, v, v, 1.0f));
            }
        }
        texture.wrapMode = 1;
        texture.Apply();

        GameObject cameraObject = GameObject.FindWithTag(GameNames.PlayCameraTag);
        if (cameraObject == null)
        {
            GameEnvironment.LogError("NoiseTexturePreview: no camera tagged \"" + GameNames.PlayCameraTag + "\"");
            return;
        }
        float size = cameraObject.camera.orthographicSize;
        quadObject = new GameObject(GameNames.NoisePreviewObject);
        ((TexturedQuad)quadObject.AddComponent(typeof(TexturedQuad))).Build(texture);
        quadObject.transform.parent = cameraObject.transform;
        quadObject.transform.localScale = new Vector3(6.0f * size, 4.0f * size, 1.0f);
        quadObject.transform.localPosition = new Vector3(0.0f, 0.0f, 20.0f);
    }
}

// A development aid that exercises the weighted picker at start.
public class WeightedPickerTest : MonoBehaviour
{
    void Start()
    {
        WeightedPicker picker = new WeightedPicker(10);
        picker.Add(10);
        picker.Add(5);
        picker.Add(1);
        for (int i = 0; i < 50; ++i)
            picker.Pick();
    }
}
