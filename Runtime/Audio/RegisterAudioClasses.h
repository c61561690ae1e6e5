#pragma once
// Binds the audio classes to the start-up class list (player and data tool),
// and fills the player loop's audio hooks. Called at engine start-up before
// the class registry is built.

void RegisterAudioClasses();
// The audio manager's steps of the player loop.
void InstallAudioPlayerLoopHooks();

// What the AudioSource and AudioClip internal calls reach; the program
// installs it (SetScriptAudioCalls).
struct ScriptAudioCalls;
const ScriptAudioCalls& GetAudioScriptCallTable();
