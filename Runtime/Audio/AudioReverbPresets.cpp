/*
 * Builds one reverb record per preset and hands it out by number. The records are made together on
 * the first lookup and shared by every later one, so callers receive a reference to constant data
 * and copy it when they want to change something. A lookup cannot fail: a number outside the table
 * yields the off record, which also serves as the base for a zone's own settings.
 */
#include "Runtime/Audio/AudioReverbPresets.h"

namespace
{

// Every preset has room LF 0, HF reference 5000 Hz, LF reference 250 Hz and
// room roll-off 0; the kit's other values keep their off-record defaults.
AudioReverbProperties Preset(int environment, int room, int roomHF, float decayTime, float decayHFRatio,
                             int reflections, float reflectionsDelay, int reverb, float reverbDelay, float diffusion,
                             float density)
{
    AudioReverbProperties properties;
    // The arguments are positional and mix int with float, so two swapped numbers in a table row
    // would usually still compile. Read a row in signature order: Padded cell gives environment 1,
    // room -1000, roomHF -6000, decayTime 0.17, decayHFRatio 0.1, reflections -1204 with delay
    // 0.001, reverb 207 with delay 0.002, then diffusion and density at 100.
    properties.environment = environment;
    properties.room = room;
    properties.roomHF = roomHF;
    properties.roomLF = 0;
    properties.decayTime = decayTime;
    properties.decayHFRatio = decayHFRatio;
    properties.reflections = reflections;
    properties.reflectionsDelay = reflectionsDelay;
    properties.reverb = reverb;
    properties.reverbDelay = reverbDelay;
    properties.hfReference = 5000.0f;
    properties.lfReference = 250.0f;
    properties.roomRolloffFactor = 0.0f;
    properties.diffusion = diffusion;
    properties.density = density;
    return properties;
}

} // namespace

const AudioReverbProperties& GetAudioReverbPreset(int preset)
{
    // The row's position is the preset number, and its environment is one less: Off is preset 0
    // with environment -1, Psychotic is preset 26 with environment 25. Inserting or reordering
    // rows would therefore change what a stored preset number selects. Being a local static, the
    // table outlives every caller, so returned references stay valid.
    static const AudioReverbProperties kPresets[kAudioReverbPresetCount] = {
        Preset(-1, -10000, -10000, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.0f, 0.0f), // Off
        Preset(0, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f), // Generic
        Preset(1, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 100.0f, 100.0f), // Padded cell
        Preset(2, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 100.0f, 100.0f), // Room
        Preset(3, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100.0f, 60.0f), // Bathroom
        Preset(4, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 100.0f, 100.0f), // Living room
        Preset(5, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100.0f, 100.0f), // Stone room
        Preset(6, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 100.0f, 100.0f), // Auditorium
        Preset(7, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 100.0f, 100.0f), // Concert hall
        Preset(8, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 100.0f, 100.0f), // Cave
        Preset(9, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 100.0f, 100.0f), // Arena
        Preset(10, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 100.0f, 100.0f), // Hangar
        Preset(11, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 100.0f, 100.0f), // Carpeted hallway
        Preset(12, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100.0f, 100.0f), // Hallway
        Preset(13, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 100.0f, 100.0f), // Stone corridor
        Preset(14, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100.0f, 100.0f), // Alley
        Preset(15, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 79.0f, 100.0f), // Forest
        Preset(16, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 50.0f, 100.0f), // City
        Preset(17, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 27.0f, 100.0f), // Mountains
        Preset(18, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100.0f, 100.0f), // Quarry
        Preset(19, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 21.0f, 100.0f), // Plain
        Preset(20, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 100.0f, 100.0f), // Parking lot
        Preset(21, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 80.0f, 60.0f), // Sewer pipe
        Preset(22, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 100.0f, 100.0f), // Underwater
        Preset(23, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 100.0f, 100.0f), // Drugged
        Preset(24, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 100.0f, 100.0f), // Dizzy
        Preset(25, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 100.0f, 100.0f), // Psychotic
    };
    // Both bounds are tested before indexing, so -1 and the user setting 27 both return row 0.
    return preset >= 0 && preset < kAudioReverbPresetCount ? kPresets[preset] : kPresets[0];
}
