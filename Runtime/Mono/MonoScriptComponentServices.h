#pragma once
// The scripting host's side of ScriptComponentServices (the component rules'
// view of scripts), over the runtime. The runtime's start installs it and
// its shutdown removes it.

void InstallMonoScriptComponentServices(bool install);
