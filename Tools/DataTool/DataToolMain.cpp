// kestrom-data --output-dir <folder> [--managed-dir <folder>] <source.json>...
//
// Builds one serialized file per source into the folder. Sources built in
// one run may refer to each other's objects. Sources with script components
// need --managed-dir: the folder holding KestromEngine.dll and the assemblies
// their scripts name. Problems are printed one per
// line to standard error, naming the source, the object and the field; the
// exit status is then 1 and no file is written.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataTool/DataBuilder.h"
#include "Tools/DataTool/DataToolClasses.h"

namespace
{

int PrintUsage()
{
    std::fprintf(stderr, "usage: kestrom-data --output-dir <folder> [--managed-dir <folder>] <source.json>...\n");
    return 2;
}

// Engine messages (a class that fails while it is filled) are problems too.
void PrintEngineMessage(const std::string& message, const std::string&, LogType type)
{
    if (type == LogType_Error || type == LogType_Assert || type == LogType_Exception)
        std::fprintf(stderr, "kestrom-data: engine error: %s\n", message.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::string outputFolder;
    std::string managedFolder;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--output-dir") == 0 && i + 1 < argc)
            outputFolder = argv[++i];
        else if (std::strcmp(argv[i], "--managed-dir") == 0 && i + 1 < argc)
            managedFolder = argv[++i];
        else if (argv[i][0] == '-')
            return PrintUsage();
        else
            sources.push_back(argv[i]);
    }
    if (outputFolder.empty() || sources.empty())
        return PrintUsage();

    SetConsoleMuted(true);
    SetLogCallback(&PrintEngineMessage, false);
    RegisterDataToolClasses();
    PathNamePersistentManager persistentManager(2);

    DataBuilder builder;
    builder.SetManagedFolder(managedFolder);
    for (const std::string& source : sources)
        builder.AddSourceFile(source);
    bool built = builder.Build(outputFolder);
    for (const std::string& error : builder.GetErrors())
        std::fprintf(stderr, "error: %s\n", error.c_str());
    return built ? 0 : 1;
}
