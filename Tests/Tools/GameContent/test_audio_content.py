"""The game's sounds: made by sox in repeatable mode, the same bytes on every
run, each clip a tone of its own pitch at 22050 Hz mono 16-bit, the music
10 s or longer; without sox the generator names the problem and writes
nothing."""

import math
import os
import shutil
import struct
import sys
import tempfile
import unittest
import wave
from unittest import mock

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Tools", "GameContent"))
import audio_content  # noqa: E402
from test_gamecontent import DEMO, run  # noqa: E402


def read_clip(path):
    with wave.open(path, "rb") as clip:
        frames = clip.readframes(clip.getnframes())
        return clip.getframerate(), clip.getnchannels(), clip.getsampwidth(), struct.unpack(
            "<%dh" % (len(frames) // 2), frames)


def tone_power(samples, rate, frequency):
    """Goertzel power of one frequency over the samples."""
    coefficient = 2.0 * math.cos(2.0 * math.pi * frequency / rate)
    previous = before = 0.0
    for sample in samples:
        previous, before = sample + coefficient * previous - before, previous
    return previous * previous + before * before - coefficient * previous * before


class AudioContentTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="audio-content-test-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def cache(self, name):
        return mock.patch.dict(os.environ, {"KESTROM_GAME_AUDIO_CACHE": os.path.join(self.scratch, name)})

    def made_clips(self, name):
        with self.cache(name):
            status, errors = run([DEMO], os.path.join(self.scratch, name + "-out"))
            self.assertEqual((0, ""), (status, errors))
            return audio_content.cache_folder(audio_content.clip_recipes())

    def test_every_clip_is_the_same_bytes_on_every_run(self):
        first, second = self.made_clips("first"), self.made_clips("second")
        names = sorted(name for name in os.listdir(first) if name.endswith(".wav"))
        self.assertEqual(len(audio_content.clip_recipes()), len(names))
        for name in names:
            with open(os.path.join(first, name), "rb") as a, open(os.path.join(second, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    def test_each_clip_is_its_own_tone_and_the_music_lasts(self):
        folder = self.made_clips("tones")
        recipes = audio_content.clip_recipes()
        self.assertEqual(len(recipes), len({frequency for _, frequency, _ in recipes}), "one pitch a clip")
        for name, frequency, seconds in recipes:
            rate, channels, width, samples = read_clip(os.path.join(folder, name + ".wav"))
            self.assertEqual((22050, 1, 2), (rate, channels, width), name)
            self.assertEqual(round(seconds * rate), len(samples), name)
            if name.startswith("Music"):
                self.assertGreaterEqual(seconds, 10.0, name)
            # Past the fades, long enough to tell tones 15 Hz apart.
            fade = rate // 20
            steady = samples[fade:min(len(samples) - fade, fade + 8192)]
            own = tone_power(steady, rate, frequency)
            for neighbour in (frequency - 15, frequency + 15):
                self.assertGreater(own, 10 * tone_power(steady, rate, neighbour), "%s at %d Hz" % (name, neighbour))

    def test_without_sox_the_clip_is_named_and_nothing_is_written(self):
        output = os.path.join(self.scratch, "out")
        with self.cache("none"), mock.patch.object(audio_content, "SOX", "sox-that-is-not-there"):
            status, errors = run([DEMO], output)
        self.assertEqual(1, status)
        self.assertIn("Cue01.wav", errors)
        self.assertIn("need sox", errors)
        self.assertFalse(os.path.exists(output))


if __name__ == "__main__":
    unittest.main()
