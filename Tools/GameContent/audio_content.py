"""The game's sounds and the prefabs that hold them.

Every clip is a tone of its own pitch, made by sox in repeatable mode (-R:
no random dither), mono 16-bit at 22050 Hz, so the same recipe gives the
same bytes and a rendered mix tells which clip sounds. The clips are made
once per recipe in a cache folder (KESTROM_GAME_AUDIO_CACHE, or one under
the system's temporary folder), each written aside and renamed into place,
so builds running side by side share them safely.

add_to(content) adds the clips as shared assets and the prefabs GameAudio
(its source and the music tracks), SoundCues (cue slots 1-20, two sets and
the rising loop on its child "RisingLoop"), SoundBank (sound0-sound6) and
MusicTrigger (a level's track with its own source). Levels place the
prefabs; SoundCues finds its loop at "@SoundCues/RisingLoop", so a level
that places it elsewhere sets companionHolder to the child's path.
"""

import json
import os
import shutil
import subprocess

import cached_files

RATE = 22050
CUE_SECONDS = 0.3
MUSIC_SECONDS = 12.0
LOOP_SECONDS = 1.0
# Music: the shop and selection screens' track, then one per world.
WORLD_COUNT = 5
SOX = "sox"


def clip_recipes():
    """(asset name, frequency in Hz, seconds), every frequency a different one."""
    recipes = []
    recipes += [("Cue%02d" % slot, 300 + 20 * slot, CUE_SECONDS) for slot in range(1, 21)]
    recipes += [("CueSetA%d" % index, 760 + 20 * index, CUE_SECONDS) for index in range(3)]
    recipes += [("Launcher%d" % index, 840 + 20 * index, CUE_SECONDS) for index in range(3)]
    recipes += [("Sound%d" % index, 920 + 20 * index, CUE_SECONDS) for index in range(7)]
    recipes += [("Music%d" % track, 110 + 15 * track, MUSIC_SECONDS) for track in range(WORLD_COUNT + 1)]
    recipes += [("AlternatorOwn", 210, MUSIC_SECONDS), ("AlternatorOther", 225, MUSIC_SECONDS)]
    recipes += [("RisingLoop", 250, LOOP_SECONDS)]
    return recipes


def sox_arguments(path, frequency, seconds):
    fade = min(0.05, seconds / 4)
    return [SOX, "-R", "-n", "-r", str(RATE), "-c", "1", "-b", "16", path,
            "synth", "%g" % seconds, "sine", "%g" % frequency, "fade", "%g" % fade, "%g" % seconds, "%g" % fade,
            "vol", "0.5"]


def cache_folder(recipes):
    recipe_text = json.dumps([recipes, sox_arguments("", 0, 1)], sort_keys=True)
    return cached_files.cache_folder("KESTROM_GAME_AUDIO_CACHE", "kestrom-game-audio", recipe_text)


def render(folder, name, frequency, seconds, fail):
    """The clip's file, made when missing: written aside, then renamed in."""
    path = os.path.join(folder, name + ".wav")
    if os.path.isfile(path):
        return
    if shutil.which(SOX) is None:
        fail(path, "cannot be made: the game's sounds need sox (scripts/packages.txt)")
    with cached_files.written_aside(path) as scratch:
        result = subprocess.run(sox_arguments(scratch, frequency, seconds), capture_output=True, text=True)
        if result.returncode != 0:
            fail(path, "sox could not make it: %s" % result.stderr.strip())


def clip_asset(name):
    return {"name": name, "class": "AudioClip",
            "fields": {"m_Name": name, "m_Type": 20, "m_3D": False, "m_Stream": 0,
                       "m_AudioData": {"file": name + ".wav"}}}


def asset(name):
    return {"asset": name}


def music_source(loop):
    return {"class": "AudioSource",
            "fields": {"m_Enabled": True, "m_PlayOnAwake": False, "m_Volume": 0.0, "Loop": loop}}


def prefabs():
    cue_slots = {"clip%02d" % slot: asset("Cue%02d" % slot) for slot in range(1, 21)}
    cue_slots["clipsA"] = [asset("CueSetA%d" % index) for index in range(3)]
    cue_slots["clipsB"] = [asset("Launcher%d" % index) for index in range(3)]
    cue_slots["companionHolder"] = "@SoundCues/RisingLoop"
    bank = {"sound%d" % index: asset("Sound%d" % index) for index in range(7)}
    return {
        "GameAudio": {
            "name": "GameAudio",
            "components": [
                music_source(True),
                {"script": "GameAudio",
                 "fields": {"tracks": [asset("Music%d" % track) for track in range(WORLD_COUNT + 1)],
                            "currentTrack": 0, "playOnAwake": False}},
            ],
        },
        "SoundCues": {
            "name": "SoundCues",
            "components": [{"script": "SoundCues", "fields": cue_slots}],
            "children": [{
                "name": "RisingLoop",
                "components": [{"class": "AudioSource",
                                "fields": {"m_Enabled": True, "m_PlayOnAwake": False, "m_audioClip": asset("RisingLoop"),
                                           "Loop": True}}],
            }],
        },
        "SoundBank": {
            "name": "SoundBank",
            "components": [{"script": "SoundBank", "fields": bank}],
        },
        "MusicTrigger": {
            "name": "MusicTrigger",
            "components": [
                {"class": "AudioSource",
                 "fields": {"m_Enabled": True, "m_PlayOnAwake": True, "m_Volume": 0.0,
                            "m_audioClip": asset("AlternatorOwn"), "Loop": True}},
                {"script": "MusicTrigger", "fields": {"track": 1, "fadeVolume": 0.5}},
            ],
        },
    }


def add_to(content, fail):
    """The clips (made when missing) and the audio prefabs join the content;
    fail(where, problem) reports a clip that cannot be made."""
    recipes = clip_recipes()
    folder = cache_folder(recipes)
    os.makedirs(folder, exist_ok=True)
    for name, frequency, seconds in recipes:
        render(folder, name, frequency, seconds, fail)
    # Files named by the assets are found beside the document that names them.
    document = os.path.join(folder, "audio.json")
    content.merge_named(document, "prefabs", prefabs(), content.prefabs)
    content.assets.extend((document, clip_asset(name)) for name, _, _ in recipes)
