#pragma once

#include <cstddef>

// Where the GUI internal calls find the managed fields they read in place,
// looked up by name once per load of the engine assembly (the managed
// declarations decide the layout; 64-bit references are 8 bytes). Offsets
// of value types (the draw argument blocks) count from the unboxed data.

struct GUIScriptLayouts
{
    struct Offsets
    {
        int eventType, eventMousePosition, eventDelta;
        int stylePointer;
        int styleStates[8];
        int styleEdges[4];  // border, padding, margin, overflow (declaration order)
        int styleFont;
        int styleWords[10]; // image position, alignment, word wrap, text clipping, content offset,
                            // clip offset, fixed width, fixed height, font size, font style
        int stateBackground, stateTextColor;
        int edgeSides[4];
        int drawText, drawImage, drawTarget, drawPosition;
        int selection[8]; // target, text, image, position, first, last, cursor colour, selection colour
    } offsets;
    // Every field was found; the calls do nothing otherwise.
    bool complete = false;
};

const GUIScriptLayouts& GetGUIScriptLayouts();

// How many native records managed styles hold now.
size_t CountManagedGUIStyleRecords();
// Frees the native records of managed styles whose finalizers never ran;
// called once the runtime is down, when none can run any more.
void FreeGUIStyleRecordsNoFinalizerWillRelease();
