"""The managers every generated test level starts with (the sources the
data tool writes into a bundle's first file)."""


def managers(product_name, level_path):
    """The managers of a bundle named product_name whose one level is level_path."""
    return [
        {"name": "PlayerSettings", "class": "PlayerSettings", "id": 1,
         "fields": {"companyName": "Kestrom Tests", "productName": product_name, "defaultScreenOrientation": 0,
                    "allowedAutorotateToPortrait": True, "allowedAutorotateToPortraitUpsideDown": False,
                    "allowedAutorotateToLandscapeRight": False, "allowedAutorotateToLandscapeLeft": False,
                    "useOSAutorotation": False, "runInBackground": False}},
        {"name": "InputManager", "class": "InputManager", "id": 2},
        {"name": "TagManager", "class": "TagManager", "id": 3},
        {"name": "AudioManager", "class": "AudioManager", "id": 4, "fields": {"m_Volume": 1}},
        {"name": "ScriptMapper", "class": "ScriptMapper", "id": 5},
        {"name": "MonoManager", "class": "MonoManager", "id": 6, "fields": {"m_AssemblyNames": ["KestromEngine.dll"]}},
        {"name": "RenderManager", "class": "RenderManager", "id": 7},
        {"name": "TimeManager", "class": "TimeManager", "id": 8},
        {"name": "AnimationManager", "class": "AnimationManager", "id": 9},
        {"name": "DelayedCallManager", "class": "DelayedCallManager", "id": 10},
        {"name": "BuildSettings", "class": "BuildSettings", "id": 12,
         "fields": {"levels": [level_path], "m_Version": "3.4.0f5"}},
        {"name": "NotificationManager", "class": "NotificationManager", "id": 13},
        {"name": "QualitySettings", "class": "QualitySettings", "id": 14, "fields": {"m_DefaultMobileQuality": 1}},
        {"name": "ResourceManager", "class": "ResourceManager", "id": 15},
        {"name": "NetworkManager", "class": "NetworkManager", "id": 16},
        {"name": "MasterServerInterface", "class": "MasterServerInterface", "id": 17},
        {"name": "RenderSettings", "class": "RenderSettings", "id": 18},

    ]
