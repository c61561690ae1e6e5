#pragma once
// Script assets of the test scripts and a small frame driver over the real
// behaviour managers and delayed calls, for the script component tests. The
// program's one runtime (ScriptingTestRuntime) must have loaded the scripts.

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Common/MadeObjects.h"

class TimeManager;

class ScriptComponentTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A bound script of the test class "<kTestScriptsNamespace>.<className>", known to the script manager.
    MonoScript* MakeScript(const char* className, bool isEditorScript = false);
    // The same for a class of the global namespace in the first-pass scripts.
    MonoScript* MakeFirstPassScript(const char* className);
    // And for a class of the game's own scripts (a runtime built with them).
    MonoScript* MakeGameScript(const char* className);
    // A new active game object with a Transform, and a script component of the class on it.
    MonoBehaviour* AddScript(const char* className, GameObject** gameObject = nullptr);
    GameObject* MakeGameObject(const char* name);

    // One frame: the start-of-frame delayed calls, then Update, the
    // after-scripts calls, LateUpdate.
    void RunFrame();
    void RunFixedStep();
    // The test scripts' record of callbacks since the last call ("Class.Callback ...").
    std::string TakeCalls();

    // Destroyed at the end when still alive.
    MadeObjects m_Made;

private:
    std::vector<int> m_GameObjects;
    // Game objects, script objects, scripts and level managers that were
    // there before the test: what the test and the engine make at run time
    // (objects, script objects on no game object, the script of a class added
    // by type, the managers of a level a script loads) goes at the end, so the
    // next test starts without them.
    std::vector<int> m_ObjectsBefore;
    Object* m_OwnDelayedCalls = nullptr;
    bool m_OwnGUIManager = false;
};

// "Name:components" of those of the game objects still alive, in order, a
// "-" marking an inactive one: "Root:1 Child:2-".
std::string SurvivingGameObjects(const std::vector<int>& instanceIDs);

// A time manager on a clock the test moves, put in the manager context
// unless one is there already (then none is made and null returned).
TimeManager* InstallScriptedTimeManager(std::function<double()> clock);
// Takes it out of the context and destroys it; null does nothing.
void RemoveScriptedTimeManager(TimeManager*& time);

// The render manager's OnRenderObject list, standing in for the render
// layer; image filters are only counted.
const ScriptRenderCallbacks& RenderListDouble();
List<Object>& RenderObjects();
int& ImageFiltersAdded();
