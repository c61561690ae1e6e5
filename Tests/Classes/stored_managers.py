"""The managers every generated test level starts with (the sources the
data tool writes into a bundle's first file), and the writer of a generated
level's source."""
import json
import os

# Objects encoded at once: enough that the call per batch costs nothing, few
# enough that a batch's text stays small beside the level's objects.
_OBJECTS_PER_BATCH = 2000


def write_source(folder, name, output, objects, separators=None):
    """Writes {"output": output, "objects": objects} to folder/name, the text
    json.dump gives with those separators. json.dump encodes in Python, a
    piece at a time; json.dumps of the whole level would build the text of
    millions of objects in memory first. The objects are encoded in batches
    by the C encoder instead, several times faster on the largest levels."""
    encoder = json.JSONEncoder(separators=separators)
    item, key = encoder.item_separator, encoder.key_separator
    with open(os.path.join(folder, name), "w") as source:
        source.write("{" + encoder.encode("output") + key + encoder.encode(output) + item +
                     encoder.encode("objects") + key + "[")
        for start in range(0, len(objects), _OBJECTS_PER_BATCH):
            if start:
                source.write(item)
            # The batch's list without its brackets.
            source.write(encoder.encode(objects[start:start + _OBJECTS_PER_BATCH])[1:-1])
        source.write("]}")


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
