/*
 * Maps the kit's result codes to fixed English sentences and any other number to one general
 * sentence, so a caller gets printable text for whatever value a call returned.
 */
#include "Platform/AudioKit/AudioKit.h"

// The text is a string literal: it lives as long as the program, and the caller must neither
// change nor free it.
const char* AudioKitResultText(int result)
{
    switch (result)
    {
    case kAudioOK: return "No errors.";
    case kAudioErrAlreadyInitialized: return "The audio system is already initialized; close it first.";
    case kAudioErrChannelAlloc: return "Every channel is in use; no channel could be allocated.";
    case kAudioErrFileBad: return "The audio data is damaged, truncated or inconsistent.";
    case kAudioErrFileCouldNotSeek: return "The audio data could not be seeked.";
    case kAudioErrFileEOF: return "The end of the audio data was reached unexpectedly.";
    case kAudioErrFileNotFound: return "The audio file could not be found or opened.";
    case kAudioErrFormat: return "The audio format is not supported.";
    case kAudioErrInitialization: return "The audio system could not be initialized.";
    case kAudioErrInvalidHandle: return "The handle is invalid: the object has ended or was released.";
    case kAudioErrInvalidParam: return "An invalid parameter was passed.";
    case kAudioErrMemory: return "Not enough memory for the audio data.";
    case kAudioErrNotReady: return "The data is not ready yet; try again later.";
    case kAudioErrOutputInit: return "The audio output could not be opened.";
    case kAudioErrUninitialized: return "The audio system is not initialized.";
    // Codes without a case above end here, so the result is never null.
    default: return "Unknown audio error.";
    }
}
