#pragma once
// Runs a test double's one-shot hook. The hook is cleared before it runs, so
// the action may set it again, or destroy what holds it.

#include <functional>

template <class Target>
void RunOnce(std::function<void(Target&)>& hook, Target& target)
{
    if (!hook)
        return;
    std::function<void(Target&)> action = hook;
    hook = nullptr;
    action(target);
}
