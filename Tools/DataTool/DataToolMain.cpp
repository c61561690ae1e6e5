// kestrom-data --output-dir <folder> [--managed-dir <folder>] <source.json>...
// kestrom-data --pack-stream <stream> [--ready <count>] <file>...
//
// Builds one serialized file per source into the folder. Sources built in
// one run may refer to each other's objects. Sources with script components
// need --managed-dir: the folder holding KestromEngine.dll and the assemblies
// their scripts name. --pack-stream packs files (named by their last path
// component) into one compressed web stream instead. Problems are printed one per
// line to standard error, naming the source, the object and the field; the
// exit status is then 1 and no file is written.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataTool/DataBuilder.h"
#include "Tools/DataTool/DataToolClasses.h"
#include "Tools/DataTool/WebStreamPacker.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{

int PrintUsage()
{
    std::fprintf(stderr, "usage: kestrom-data --output-dir <folder> [--managed-dir <folder>] <source.json>...\n"
                         "       kestrom-data --pack-stream <stream> [--ready <count>] <file>...\n");
    return 2;
}

// Writes the stream whole or not at all.
int PackStream(const std::string& output, UInt32 readyEntryCount, const std::vector<std::string>& paths)
{
    std::vector<WebStreamSource> files;
    for (const std::string& path : paths)
    {
        std::string bytes;
        if (!ReadStringFromFile(&bytes, path))
        {
            std::fprintf(stderr, "error: %s: cannot be read\n", path.c_str());
            return 1;
        }
        files.push_back({GetLastPathNameComponent(path), std::vector<UInt8>(bytes.begin(), bytes.end())});
    }
    std::vector<UInt8> stream;
    std::string error;
    if (!PackWebStream(files, readyEntryCount, &stream, &error))
    {
        std::fprintf(stderr, "error: %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    std::string temporary = output + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(stream.data(), 1, stream.size(), file) == stream.size();
    written = file != nullptr && std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), output.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "error: %s: cannot be written\n", output.c_str());
        return 1;
    }
    return 0;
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
    std::string streamOutput;
    UInt32 readyEntryCount = 0;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--output-dir") == 0 && i + 1 < argc)
            outputFolder = argv[++i];
        else if (std::strcmp(argv[i], "--managed-dir") == 0 && i + 1 < argc)
            managedFolder = argv[++i];
        else if (std::strcmp(argv[i], "--pack-stream") == 0 && i + 1 < argc)
            streamOutput = argv[++i];
        else if (std::strcmp(argv[i], "--ready") == 0 && i + 1 < argc)
            readyEntryCount = static_cast<UInt32>(std::strtoul(argv[++i], nullptr, 10));
        else if (argv[i][0] == '-')
            return PrintUsage();
        else
            sources.push_back(argv[i]);
    }
    if (!streamOutput.empty() && !sources.empty())
        return PackStream(streamOutput, readyEntryCount, sources);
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
